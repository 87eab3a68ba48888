// Showing a display file: kx_show_file's sending loop.
//
// Each line goes to the caller as it stands and is drawn on the local
// screen through the terminal emulator, so the sysop sees what the caller
// sees. Before every line the kernel runs, the hot keys of a menu are
// looked for, and the caller's stop and pause keys are honoured; at every
// screenful the page prompt asks whether to go on. A RIP file goes to the
// caller only, with its text companion (or the RIP window) on the local
// screen.
//
// Lines sent raw (not a menu's, nor a RIP file's) are gathered
// (gathered_output.h): the kernel step runs before every line as before
// any output, and the lines go on together, in one send and one drawing,
// until the step has something to do (it hands them on first), a page
// prompt, a stop, or the end. Each line costs a read and a step that finds
// nothing due instead of a send and a drawing.

#include <algorithm>
#include <cctype>
#include <cstring>

#include "door/base/base.h"
#include "door/base/library_state.h"
#include "door/base/upward.h"
#include "door/com/com.h"
#include "door/scrn/scrn.h"
#include "door/term/display.h"
#include "door/term/display_internal.h"
#include "door/term/emulator.h"
#include "door/term/gathered_output.h"
#include "door/term/input.h"
#include "door/term/output.h"
#include "kestrix/control.h"

namespace kestrix::display {

const char* hot_key_list = nullptr;
char hot_key_pressed = 0;

namespace {

constexpr uint16_t kFirstLineCount = 2;

bool same_key(uint8_t key, char configured) {
  return std::tolower(key) == std::tolower(static_cast<unsigned char>(configured));
}

// Bytes queued for the caller but not yet sent are thrown away.
void discard_unsent_output() {
  if (kx_control.baud != 0) kx_port_flush_output();
}

enum class Answer { kOther, kGoOn, kNonStop, kStop };

Answer prompt_answer(uint8_t key) {
  if (same_key(key, kx_control.page_prompt_yes_key) || key == kCarriageReturn) return Answer::kGoOn;
  if (same_key(key, kx_control.page_prompt_nonstop_key)) return Answer::kNonStop;
  if (same_key(key, kx_control.page_prompt_no_key) || key == 's' || key == 'S' || key == kCtrlC ||
      key == kCtrlK || key == kCtrlX) {
    return Answer::kStop;
  }
  return Answer::kOther;
}

// "Continue? [Y/n/=]" in its own colour; false when the caller says stop.
// The non-stop answer turns pausing off for the rest of the display.
bool page_prompt(bool* pausing) {
  const char* text = kx_control.page_prompt_text != nullptr ? kx_control.page_prompt_text : "";
  phys_text_info info;
  phys_get_info(&info);
  kx_set_colour(kx_control.page_prompt_colour);
  kx_write_text(text);
  kx_set_colour(info.attribute);

  Answer answer;
  do {
    answer = prompt_answer(kx_read_key(1));
  } while (answer == Answer::kOther);
  if (answer == Answer::kNonStop) *pausing = false;
  if (answer == Answer::kStop) discard_unsent_output();

  for (size_t i = std::strlen(text); i > 0; --i) kx_write_text("\b \b");
  // The prompt has answered the keys typed at it; a "p" among them is no
  // request to pause the next line.
  stop_pause_request = 0;
  return answer != Answer::kStop;
}

// A menu's hot key among the keys already typed; the others are dropped.
bool hot_key_typed() {
  for (uint8_t key; (key = kx_read_key(0)) != 0;) {
    for (const char* p = hot_key_list; *p != '\0'; ++p) {
      if (same_key(key, *p)) {
        hot_key_pressed = *p;
        return true;
      }
    }
  }
  return false;
}

// True when the caller's stop key ends the display.
bool stop_or_pause_requested() {
  const char request = stop_pause_request;
  if (request == 's' && kx_control.stop_key_honoured != 0) {
    stop_pause_request = 0;
    return true;
  }
  if (request == 'p' && kx_control.pause_key_honoured != 0) {
    kx_flush_input();
    kx_read_key(1);
  }
  stop_pause_request = 0;
  return false;
}

bool ends_a_line(const char* line, size_t length) {
  return length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n');
}

void draw_rest_of_companion(DisplayFile& companion, char* line) {
  for (size_t length = 0; companion.read_line(line, &length);) write_emulated_bytes(line, length, false);
}

void send_rest_of_rip(DisplayFile& file, char* line) {
  for (size_t length = 0; file.read_line(line, &length);) {
    kx_poll();
    send_lines_to_caller(line, length);
  }
}

// The loop over the lines; returns when the display is over.
void send_lines(Chosen& chosen) {
  char companion_line[kLineBufferSize];
  LineGather gathered;
  uint16_t line_count = kFirstLineCount;
  bool pausing = chosen.pausing;
  // A menu's hot keys are read with a step of their own, which must find
  // every line before it already sent.
  const bool may_gather = !chosen.caller_only && hot_key_list == nullptr;

  for (;;) {
    kx_poll();
    // Only a file sent raw goes through the gathering (a hook may turn
    // sending raw off between two lines).
    const bool gather = may_gather && kx_control.send_files_raw != 0;
    if (hot_key_list != nullptr && hot_key_typed()) {
      discard_unsent_output();
      return;
    }
    if (stop_or_pause_requested()) {
      gathered.hand_on();
      discard_unsent_output();
      return;
    }
    // Every line is read where the gathered ones end; only a gathered one
    // joins them.
    char* line = gathered.next();
    size_t length = 0;
    if (!chosen.file.read_line(line, &length)) {
      gathered.hand_on();
      if (chosen.companion.is_open()) draw_rest_of_companion(chosen.companion, companion_line);
      return;
    }
    if (ends_a_line(line, length)) {
      ++line_count;
      if (line_count >= kx_control.caller_screen_rows && pausing) {
        // The prompt comes after the lines gathered and before this one.
        gathered.hand_on_before_next(length);
        if (!page_prompt(&pausing)) return;
        line_count = kFirstLineCount;
      }
    }

    if (gather) {
      gathered.add(length);
    } else if (!chosen.caller_only) {
      write_emulated_bytes(line, length, true);
    } else {
      send_lines_to_caller(line, length);
      if (!chosen.companion.is_open()) continue;  // the RIP window stands for it
      size_t companion_length = 0;
      if (!chosen.companion.read_line(companion_line, &companion_length)) {
        send_rest_of_rip(chosen.file, line);
        return;
      }
      write_emulated_bytes(companion_line, companion_length, false);
    }
  }
}

}  // namespace
}  // namespace kestrix::display

uint16_t kx_show_file(const char* name) {
  const kestrix::PublicOperation operation;
  using namespace kestrix::display;
  kestrix::ensure_session();
  if (name == nullptr) {
    kx_control.last_error = KX_ERR_NULL_PARAMETER;
    return 0;
  }
  Chosen chosen;
  if (!choose_file(name, &chosen)) {
    kx_control.last_error = KX_ERR_FILE_NOT_FOUND;
    return 0;
  }
  RipWindow window;
  if (chosen.rip_window && !open_rip_window(chosen.shown_name, &window)) return 0;

  kestrix::emulator_reset();
  kestrix::stop_pause_request = 0;
  send_lines(chosen);

  chosen.file.close();
  chosen.companion.close();
  close_rip_window(&window);
  return 1;
}
