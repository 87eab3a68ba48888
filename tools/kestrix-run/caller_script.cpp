/*
 * Turns a script text into steps and plays them against a door's output. parse_script reads line
 * by line, looks the first word up in kVerbs and passes text arguments through unescape.
 * CallerScript then holds the steps: seen gathers output, and advance consumes it with expect
 * steps, adds what is to be typed and tells when it next wants to be called. Call seen with new
 * output before advance, or an expect that has already been answered may run into its limit.
 */
#include "tools/kestrix-run/caller_script.h"

#include <cstdlib>

namespace kestrix_run {
namespace {

// Kept so that a pattern never misses a match split across reads, and so
// that a door flooding the line cannot grow it without end.
constexpr size_t kOutputKept = 64 * 1024;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Verb {
  const char* word;
  ScriptStep::Kind kind;
  bool takes_text;
  bool takes_seconds;
};
// parse_script picks the argument check from the two flags, so a verb with neither, such as
// hangup, has the rest of its line ignored.
const Verb kVerbs[] = {
    {"expect", ScriptStep::Kind::kExpect, true, false}, {"send", ScriptStep::Kind::kSend, true, false},
    {"wait", ScriptStep::Kind::kWait, false, true},     {"timeout", ScriptStep::Kind::kTimeout, false, true},
    {"hangup", ScriptStep::Kind::kHangUp, false, false},
};

}  // namespace

bool unescape(const std::string& text, std::string* bytes, std::string* error) {
  static const struct { char letter; char byte; } kEscapes[] = {
      {'r', '\r'}, {'n', '\n'}, {'e', '\x1b'}, {'t', '\t'}, {'\\', '\\'}, {'0', '\0'}};
  bytes->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *bytes += text[i];
      continue;
    }
    if (++i >= text.size()) {
      *error = "a backslash ends \"" + text + "\"";
      return false;
    }
    if (text[i] == 'x') {
      // The bounds are tested before each digit is read, so a text that ends early gives -1; \x1b
      // gives 1 and 11, hence byte 27.
      const int high = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
      if (high < 0 || low < 0) {
        *error = "\\x needs two hexadecimal digits in \"" + text + "\"";
        return false;
      }
      *bytes += static_cast<char>(high * 16 + low);
      i += 2;
      continue;
    }
    bool known = false;
    for (const auto& escape : kEscapes) {
      if (escape.letter == text[i]) {
        *bytes += escape.byte;
        known = true;
      }
    }
    if (!known) {
      *error = std::string("unknown escape \\") + text[i] + " in \"" + text + "\"";
      return false;
    }
  }
  return true;
}

bool parse_script(const std::string& text, std::vector<ScriptStep>* steps, std::string* error) {
  int number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const size_t word_end = line.find_first_of(" \t", start);
    const std::string word = line.substr(start, word_end == std::string::npos ? std::string::npos : word_end - start);
    // Just one blank after the word is skipped; further blanks belong to the text, so a send
    // followed by two blanks types one of them.
    const size_t rest_at = word_end == std::string::npos ? line.size() : word_end + 1;
    const std::string rest = line.substr(rest_at);
    const Verb* verb = nullptr;
    for (const Verb& v : kVerbs)
      if (word == v.word) verb = &v;
    const std::string where = "script line " + std::to_string(number) + ": ";
    if (!verb) {
      *error = where + "\"" + word + "\" is none of expect, send, wait, timeout, hangup";
      return false;
    }
    ScriptStep step{verb->kind, "", 0};
    if (verb->takes_text) {
      if (!unescape(rest, &step.text, error)) {
        *error = where + *error;
        return false;
      }
      if (step.text.empty() && verb->kind == ScriptStep::Kind::kExpect) {
        *error = where + "expect needs a text";
        return false;
      }
    }
    if (verb->takes_seconds) {
      char* number_end = nullptr;
      step.seconds = std::strtod(rest.c_str(), &number_end);
      // strtod must have used the whole rest, so 5s or a trailing blank is refused; the ceiling of
      // 86400 seconds is one day.
      if (rest.empty() || number_end == rest.c_str() || *number_end != '\0' || step.seconds < 0 || step.seconds > 86400) {
        *error = where + word + " needs a number of seconds, not \"" + rest + "\"";
        return false;
      }
    }
    // Steps of earlier lines stay in *steps when a later line fails.
    steps->push_back(step);
  }
  return true;
}

void CallerScript::seen(const std::string& text) {
  output_ += text;
  if (output_.size() > kOutputKept) output_.erase(0, output_.size() - kOutputKept);
}

double CallerScript::advance(double now, std::string* typed, bool* hang_up) {
  while (next_ < steps_.size()) {
    const ScriptStep& step = steps_[next_];
    switch (step.kind) {
      case ScriptStep::Kind::kExpect: {
        const size_t found = output_.find(step.text);
        if (found != std::string::npos) {
          // Output after the match stays for the next expect, so one burst can satisfy several in
          // a row.
          output_.erase(0, found + step.text.size());
          break;
        }
        // The clock starts at the first look that finds no match, and -1 means not started, so now
        // must not be negative. With a limit of 30, a start at 12 returns 42.
        if (step_started_ < 0) step_started_ = now;
        if (now - step_started_ >= expect_limit_) {
          failed_ = step.text;
          *hang_up = true;
          // Skipping to the end makes done() true, and no later step runs.
          next_ = steps_.size();
          return -1;
        }
        return step_started_ + expect_limit_;
      }
      case ScriptStep::Kind::kSend:
        *typed += step.text;
        break;
      case ScriptStep::Kind::kWait:
        if (step_started_ < 0) step_started_ = now;
        if (now - step_started_ < step.seconds) return step_started_ + step.seconds;
        break;
      case ScriptStep::Kind::kTimeout:
        expect_limit_ = step.seconds;
        break;
      case ScriptStep::Kind::kHangUp:
        *hang_up = true;
        break;
    }
    step_started_ = -1;
    ++next_;
  }
  return -1;
}

}  // namespace kestrix_run
