/*
 * Turns what curses delivers into key codes for a Keyboard and reports resizes on the side.
 * start() builds the table that read_into() hands to decode_terminal_key(), so it comes first, and
 * only once curses has been initialised, since tigetstr() and key_defined() look into the current
 * terminal's description.
 */
#include "host/posix/console_input.h"

#include <optional>

#include "host/control_chars.h"
#include "host/posix/console_size.h"

namespace host {
namespace {

constexpr uint16_t kEscKey = 0x011B;

bool read_one(WINDOW* window, TerminalInput* input) {
  wint_t value = 0;
  const int result = wget_wch(window, &value);
  if (result == ERR) return false;
  input->is_key_code = result == KEY_CODE_YES;
  input->value = static_cast<uint32_t>(value);
  return true;
}

void give_back(const TerminalInput& input) {
  if (input.is_key_code) ungetch(static_cast<int>(input.value));
  else unget_wch(static_cast<wchar_t>(input.value));
}

bool is_esc(const TerminalInput& input) { return !input.is_key_code && input.value == kEscape; }

bool is_resize(const TerminalInput& input) { return input.is_key_code && input.value == KEY_RESIZE; }

}  // namespace

void ConsoleInput::start() {
  runtime_keys_.clear();
  for (const ModifiedKeyName& key : modified_key_names()) {
    const char* sequence = tigetstr(key.name);
    if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) continue;
    const int code = key_defined(sequence);
    // key_defined() gives 0 for an unbound sequence and -1 for a prefix conflict; neither is a
    // code to match.
    if (code > 0) runtime_keys_.push_back({code, key.bios});
  }
  // Only sequences curses has no meaning (or prefix conflict) for.
  for (const KeySequence& key : common_key_sequences()) {
    if (key_defined(key.sequence) == 0) define_key(key.sequence, key.code);
  }
}

bool ConsoleInput::read_into(Keyboard& keyboard, WINDOW* window) {
  bool resized = take_console_resize();
  std::optional<TerminalInput> pending;
  while (!keyboard.full()) {
    TerminalInput input;
    if (pending) {
      input = *pending;
      pending.reset();
    } else if (!read_one(window, &input)) {
      break;
    }
    if (is_resize(input)) {
      resized = true;
      continue;
    }
    if (is_esc(input)) {
      TerminalInput next;
      if (!read_one(window, &next)) {
        keyboard.push(kEscKey);
        continue;
      }
      if (!is_esc(next) && !is_resize(next)) {
        // A character from 0x80 up has no Alt code, so Esc followed by é is queued as Esc and then
        // é.
        if (const uint16_t code = decode_terminal_key(next, true, runtime_keys_)) {
          keyboard.push(code);
          continue;
        }
      }
      // No Alt form: a plain Esc, and the next input on its own.
      keyboard.push(kEscKey);
      pending = next;
      continue;
    }
    if (const uint16_t code = decode_terminal_key(input, false, runtime_keys_)) keyboard.push(code);
  }
  // The loop can end with one input still pending: with room for one key, Esc Esc queues the first
  // and returns the second to curses.
  if (pending) give_back(*pending);
  return resized;
}

}  // namespace host
