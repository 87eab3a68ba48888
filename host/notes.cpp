#include "host/notes.h"

#include <cstdio>
#include <string>
#include <vector>

namespace host {
namespace {

// A session says a handful of things before its log opens; past this many
// the rest is dropped rather than kept without bound.
constexpr size_t kMostKept = 32;
constexpr size_t kMostTextLength = 480;

struct Kept {
  std::string text;
  bool problem;
  bool logged;
  bool shown;
};

NoteAudience audience = NoteAudience::kUndecided;
void (*log_writer)(const char*) = nullptr;
bool log_unavailable = false;
bool holding = false;
std::vector<Kept> kept;
std::vector<std::string> waiting_lines;

// One line whatever the text holds: a name from a drop file may carry ESC
// or a line end, and standard error may be the caller's terminal.
std::string clean_line(std::string_view text) {
  std::string line = "Kestrix: ";
  for (const char c : text.substr(0, kMostTextLength)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      line += '^';
      line += static_cast<char>(byte ^ 0x40);
    } else {
      line += c;
    }
  }
  line += '\n';
  return line;
}

void write_line(const std::string& line) {
  if (holding) {
    waiting_lines.push_back(line);
    return;
  }
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

bool belongs_on_standard_error(const Kept& entry) {
  if (entry.shown) return false;
  switch (audience) {
    case NoteAudience::kTerminal: return true;
    case NoteAudience::kBbs: return entry.problem && log_unavailable && !entry.logged;
    case NoteAudience::kUndecided: break;
  }
  return false;
}

void show(Kept& entry) {
  entry.shown = true;
  write_line(clean_line(entry.text));
}

// An entry is done once the log has it and standard error either has it
// or, the audience being known, never will.
void forget_finished() {
  std::erase_if(kept, [](const Kept& entry) {
    return entry.logged && (entry.shown || audience != NoteAudience::kUndecided);
  });
}

void say(std::string_view text, bool is_problem) {
  Kept entry{std::string(text.substr(0, kMostTextLength)), is_problem, false, false};
  if (log_writer != nullptr) {
    entry.logged = true;
    log_writer(entry.text.c_str());
  }
  if (belongs_on_standard_error(entry)) show(entry);
  if (kept.size() < kMostKept) kept.push_back(std::move(entry));
  forget_finished();
}

}  // namespace

void note(std::string_view text) { say(text, false); }
void problem(std::string_view text) { say(text, true); }

void set_note_audience(NoteAudience chosen) {
  audience = chosen;
  for (Kept& entry : kept) {
    if (belongs_on_standard_error(entry)) show(entry);
  }
  forget_finished();
}

void set_note_log(void (*write_line_to_log)(const char*)) {
  log_writer = write_line_to_log;
  if (log_writer == nullptr) return;
  log_unavailable = false;
  for (Kept& entry : kept) {
    if (entry.logged) continue;
    entry.logged = true;
    log_writer(entry.text.c_str());
  }
  forget_finished();
}

void note_log_unavailable() {
  log_unavailable = true;
  for (Kept& entry : kept) {
    if (belongs_on_standard_error(entry)) show(entry);
  }
  forget_finished();
}

void say_on_standard_error(std::string_view text) { write_line(clean_line(text)); }

void hold_note_lines(bool hold) {
  holding = hold;
  if (holding) return;
  for (const std::string& line : waiting_lines) std::fputs(line.c_str(), stderr);
  if (!waiting_lines.empty()) std::fflush(stderr);
  waiting_lines.clear();
}

void release_unheard_problems() {
  for (Kept& entry : kept) {
    if (entry.problem && !entry.logged && !entry.shown) show(entry);
  }
  kept.clear();
}

void reset_notes() {
  audience = NoteAudience::kUndecided;
  log_writer = nullptr;
  log_unavailable = false;
  holding = false;
  kept.clear();
  waiting_lines.clear();
}

}  // namespace host
