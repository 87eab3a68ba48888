// The local terminal emulator's entry points and byte loop.
//
// Text that carries its own screen codes (ANSI sequences, AVATAR commands,
// the Ctrl-A/F/K codes of older display files) is drawn on the local screen
// as the caller's terminal would draw it, so the sysop sees what the caller
// sees. Each byte goes first to the escape parser and then to the command
// machine (emulator_ansi.cpp, emulator_avatar.cpp); afterwards it joins
// the bytes for the caller when forwarding is on for it, which go as one
// block when the text is done (or before a code that writes to the caller
// or waits for a key). The state persists between
// calls (emulator_internal.h), so a sequence may arrive in pieces. Text
// for the local screen alone may be kept rather than drawn while nobody
// sees the screen (emulator_backlog.cpp); everything else finds the screen
// caught up first.
//
// Offers: kx_write_emulated, kx_write_emulated_char, write_emulated_bytes,
// emulator_reset; emulate (emulator_internal.h).

#include "door/com/com.h"
#include "door/term/emulator.h"

#include <cstring>

#include "door/base/base.h"
#include "door/base/upward.h"
#include "door/com/com.h"
#include "door/scrn/scrn.h"
#include "door/term/emulator_internal.h"
#include "door/term/output.h"
#include "door/util/kx_assert.h"
#include "kestrix/control.h"

namespace kestrix::emulator {

State state = initial_state();
bool fast_paths = true;

namespace {


// A block given to kx_write_block must fit its signed 16-bit length.
constexpr size_t kLargestBlock = 0x7FFF;

// Bytes that the command machine would only draw, so a run of them can be
// drawn in one go: everything but NUL (the end of the text), ESC and the
// AVATAR and clear-screen controls. The Ctrl-A/F/K codes are plain only
// while files are sent raw, because only then are they left alone.
struct PlainBytes {
  bool raw[256];
  bool codes_on[256];
};

constexpr PlainBytes make_plain_bytes() {
  PlainBytes table{};
  for (int byte = 0; byte < 256; ++byte) {
    const bool control =
        byte == 0 || byte == kEscape || byte == kFormFeed || byte == kCtrlV || byte == kCtrlY;
    const bool code = byte == kCtrlA || byte == kCtrlF || byte == kCtrlK;
    table.raw[byte] = !control;
    table.codes_on[byte] = !control && !code;
  }
  return table;
}

constexpr PlainBytes kPlainBytes = make_plain_bytes();

// As much of the text as is plain runs and whole ANSI sequences, drawn with
// the screen's updates held: one cursor update and one repaint notice for
// the stretch instead of one per run and sequence. Returns where it
// stopped: the end of the text, or a byte for the byte-by-byte path (an
// AVATAR or clear control, a code, an ESC that does not start a whole
// sequence here). Only called in plain-text state without insert mode and
// without forwarding, and nothing it runs can reach the kernel.
const uint8_t* draw_stretch(const uint8_t* bytes) {
  const bool(&plain)[256] = kx_control.send_files_raw != 0 ? kPlainBytes.raw : kPlainBytes.codes_on;
  scrn::UpdatesHeld held;
  for (;;) {
    if (plain[*bytes]) bytes = scrn::write_while(bytes, plain);
    if (bytes[0] != kEscape || bytes[1] != '[') return bytes;
    const uint8_t* after = whole_sequence(bytes + 2);
    if (after == nullptr) return bytes;
    bytes = after;
  }
}

void after_escape(uint8_t byte) {
  if (byte == '[') {
    state.escape = Escape::kSequence;
    state.parameter_text_length = 0;
    state.parameter_text[0] = '\0';
    state.parameter_count = 0;
    return;
  }
  // Not a sequence we know: the terminal shows both bytes as they are.
  state.escape = Escape::kNone;
  draw_plain(kEscape);
  draw_plain(byte);
}

void process_byte(uint8_t byte, bool* forward) {
  switch (state.escape) {
    case Escape::kAfterEsc:
      after_escape(byte);
      return;
    case Escape::kSequence:
      sequence_byte(byte);
      return;
    case Escape::kNone:
      break;
  }
  // An ESC in the middle of an AVATAR command is that command's operand.
  if (byte == kEscape && state.command == Command::kText) {
    state.escape = Escape::kAfterEsc;
    return;
  }
  command_byte(byte, forward);
}

// Only bytes that take a cell push the rest of the line aside; the
// movements (bell, backspace, line feed, carriage return) draw nothing, and
// moving the line for them would scatter the text of an AVATAR screen that
// leaves insert mode on across its line ends.
bool takes_a_cell(uint8_t byte) {
  return byte != kBell && byte != kBackspace && byte != kLineFeed && byte != kCarriageReturn;
}

void make_room_for_insert() {
  phys_text_info info;
  phys_get_info(&info);
  const uint8_t width = static_cast<uint8_t>(info.winright - info.winleft + 1);
  if (info.column >= width) return;  // the last column: nothing to move
  phys_move_area(info.column, info.row, static_cast<uint8_t>(width - 1), info.row,
                 static_cast<uint8_t>(info.column + 1), info.row);
}

// The forwarded bytes of one emulate() call, sent as one block (or a few)
// rather than one send and two kernel steps a byte: the caller gets the
// same bytes in the same order.
class Forwarded {
 public:
  Forwarded() = default;
  Forwarded(const Forwarded&) = delete;
  Forwarded& operator=(const Forwarded&) = delete;
  void add(uint8_t byte) {
    if (used_ == sizeof bytes_) send();
    bytes_[used_++] = static_cast<char>(byte);
  }
  void send() {
    if (used_ == 0) return;
    kx_write_block(bytes_, static_cast<int16_t>(used_), 0);
    used_ = 0;
  }

 private:
  char bytes_[4096];  // within a block's 16-bit length
  size_t used_ = 0;
};

// Whether the handler of `byte` may write to the caller or wait for a key
// (the texts of the Ctrl-F and Ctrl-K codes, the Ctrl-A pause): what was
// collected before it goes first, as the caller must see it by then. A
// Ctrl-A that is only text (files sent raw, or inside a sequence) sends it
// a little early, which changes nothing the caller gets.
bool sends_or_waits(uint8_t byte) {
  return byte == kCtrlA || state.command == Command::kInfoCode || state.command == Command::kSystemCode;
}

}  // namespace

void draw_plain(uint8_t byte) {
  if (state.insert_mode && takes_a_cell(byte)) make_room_for_insert();
  phys_write_char(byte);
}

void set_attribute(uint8_t attribute) {
  kx_control.current_attribute = attribute;
  phys_set_attribute(attribute);
}

// A NUL inside the text is a byte like any other (an AVATAR operand, say);
// the one at text[length] stops the stretches.
void emulate(const char* text, size_t length, bool forward_flag) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const auto* const end = bytes + length;
  Forwarded forwarded;
  while (bytes < end) {
    // Plain text and ANSI sequences outside any AVATAR command go to the
    // screen in stretches; a forwarded byte is drawn, then collected.
    if (fast_paths && !forward_flag && state.escape == Escape::kNone &&
        state.command == Command::kText && !state.insert_mode) {
      const uint8_t* stop = draw_stretch(bytes);
      if (stop != bytes) {
        bytes = stop;
        continue;
      }
    }
    if (forward_flag && sends_or_waits(*bytes)) forwarded.send();
    bool forward = forward_flag;
    process_byte(*bytes, &forward);
    if (forward) forwarded.add(*bytes);
    ++bytes;
  }
  forwarded.send();
}

}  // namespace kestrix::emulator

namespace kestrix {

void emulator_reset() {
  if (screen_behind) {
    emulator::keep_restart();
    return;
  }
  emulator::state = emulator::initial_state();
}

}  // namespace kestrix

namespace {

// Output for the local screen only: kept while nobody sees it, else drawn
// on a screen brought up to date first.
void draw_locally(const char* text, size_t length) {
  if (kestrix::emulator::keep_for_unseen_screen(text, length)) return;
  kestrix::catch_up_screen();
  kestrix::emulator::emulate(text, length, false);
}

}  // namespace

void kestrix::write_emulated_bytes(const char* text, size_t length, bool to_caller) {
  if (to_caller && kx_control.send_files_raw != 0) {
    // The caller gets the text untouched, in blocks; only the local screen
    // is emulated.
    for (size_t left = length, offset = 0; left > 0;) {
      const size_t block =
          left < kestrix::emulator::kLargestBlock ? left : kestrix::emulator::kLargestBlock;
      kx_write_block(text + offset, static_cast<int16_t>(block), 0);
      offset += block;
      left -= block;
    }
    draw_locally(text, length);
    return;
  }
  if (!to_caller) {
    draw_locally(text, length);
    return;
  }
  kestrix::catch_up_screen();
  kestrix::emulator::emulate(text, length, true);
}

void kx_write_emulated(const char* text, uint8_t to_caller) {
  const kestrix::PublicOperation operation;
  kestrix::ensure_session();
  KX_ASSERT("term", text != nullptr);
  kestrix::write_emulated_bytes(text, std::strlen(text), to_caller != 0);
}

void kx_write_emulated_char(char ch) {
  const kestrix::PublicOperation operation;
  kestrix::ensure_session();
  const char text[2] = {ch, '\0'};
  kestrix::catch_up_screen();
  kestrix::emulator::emulate(text, ch == '\0' ? 0 : 1, true);  // a NUL was never written here
}
