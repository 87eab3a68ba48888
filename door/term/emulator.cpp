// The local terminal emulator's entry points and its side of the tokenizer.
//
// Text that carries its own screen codes (ANSI sequences, AVATAR commands,
// the Ctrl-A/F/K codes of older display files) is drawn on the local screen
// as the caller's terminal would draw it, so the sysop sees what the caller
// sees. The one ANSI/AVATAR tokenizer (host/ansi_avatar_tokenizer.h), in
// the emulator's dialect (emulator_internal.h), cuts it into text,
// sequences and commands; the callbacks here draw the text in runs and
// hand the sequences and commands to emulator_ansi.h,
// emulator_avatar.cpp and emulator_codes.cpp. The bytes for the caller,
// when forwarding is on, are collected as they go by and leave as one
// block when the text is done, or before a code that writes to the caller
// or waits for a key; the codes' own bytes never reach the caller. The
// state persists between calls (emulator_internal.h), so a sequence may
// arrive in pieces. Text for the local screen alone may be kept rather
// than drawn while nobody sees the screen (emulator_backlog.cpp);
// everything else finds the screen caught up first.
//
// Offers: kx_write_emulated, kx_write_emulated_char, write_emulated_bytes,
// emulator_reset; emulate (emulator_internal.h).

#include "door/term/emulator.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "door/base/base.h"
#include "door/base/upward.h"
#include "door/com/com.h"
#include "door/scrn/scrn.h"
#include "door/term/emulator_ansi.h"
#include "door/term/emulator_internal.h"
#include "door/term/input.h"
#include "door/term/output.h"
#include "door/util/kx_assert.h"
#include "kestrix/control.h"

namespace kestrix::emulator {

State state = initial_state();
bool fast_paths = true;

namespace {

// The bytes of text drawn as they are, so a run of them can be drawn in one
// go: everything but NUL (the end of the text), the clear-screen control,
// the bytes that begin tokens and, with the codes on, Ctrl-A.
struct PlainBytes {
  bool raw[256];
  bool codes_on[256];
};

constexpr PlainBytes make_plain_bytes() {
  PlainBytes table{};
  for (int byte = 0; byte < 256; ++byte) {
    const bool special = byte == 0 || byte == kFormFeed;
    table.raw[byte] = !special && !kRawDialect.ends_text(static_cast<uint8_t>(byte));
    table.codes_on[byte] =
        !special && byte != kCtrlA && !kCodesDialect.ends_text(static_cast<uint8_t>(byte));
  }
  return table;
}

constexpr PlainBytes kPlainBytes = make_plain_bytes();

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
// same bytes in the same order. The room is the caller's, and only a call
// that forwards has any.
constexpr size_t kForwardedRoom = 4096;  // within a block's 16-bit length

class Forwarded {
 public:
  explicit Forwarded(char* room) : bytes_(room) {}
  Forwarded(const Forwarded&) = delete;
  Forwarded& operator=(const Forwarded&) = delete;
  void add(const uint8_t* bytes, size_t length) {
    while (length > 0) {
      if (used_ == kForwardedRoom) send();
      const size_t piece = std::min(length, kForwardedRoom - used_);
      std::memcpy(bytes_ + used_, bytes, piece);
      used_ += piece;
      bytes += piece;
      length -= piece;
    }
  }
  void send() {
    if (used_ == 0) return;
    kx_write_block(bytes_, static_cast<int16_t>(used_), 0);
    used_ = 0;
  }

 private:
  char* bytes_;
  size_t used_ = 0;
};

// How one emulate() call draws: text in runs with the screen's updates held
// (nothing then reaches the kernel, but the codes, around which they are
// let go), text in runs as it is forwarded, or one byte at a time.
enum class Drawing : uint8_t { kRuns, kForwardedRuns, kBytes };

struct Emulation {
  Emulation(bool forward_flag, char* forwarded_room) : forward(forward_flag), forwarded(forwarded_room) {}

  const bool forward;
  Forwarded forwarded;

  // Forwarding is the call's; a drawing in runs for the screen alone
  // forwards nothing, and says so at compile time.
  template <Drawing drawing>
  void forward_bytes(const uint8_t* bytes, size_t length) {
    if (drawing != Drawing::kRuns && forward) forwarded.add(bytes, length);
  }
  // A code writes to the caller or waits for a key: what was collected
  // goes first, as the caller must see it by then, and the screen is up to
  // date for whatever the kernel does meanwhile.
  template <Drawing drawing>
  void before_code() {
    if (drawing == Drawing::kRuns) scrn::release_updates();
    forwarded.send();
  }
  template <Drawing drawing>
  void after_code() {
    if (drawing == Drawing::kRuns) scrn::hold_updates();
  }
};

// One byte of text that is not drawn in a run.
template <bool codes_on, Drawing drawing>
void text_byte(Emulation& e, const uint8_t* byte) {
  switch (*byte) {
    case kFormFeed:
      state.insert_mode = false;
      set_attribute(state.clear_attribute);
      phys_clear_window();
      break;
    case kCtrlA:
      if (!codes_on) {
        draw_plain(*byte);
        break;
      }
      e.before_code<drawing>();
      kx_read_choice("\r\n");
      e.after_code<drawing>();
      return;  // the pause is the door's, not the caller's
    default:
      draw_plain(*byte);
      break;
  }
  e.forward_bytes<drawing>(byte, 1);
}

template <bool codes_on, Drawing drawing>
size_t on_text(void* consumer, const uint8_t* bytes, size_t length) {
  auto& e = *static_cast<Emulation*>(consumer);
  constexpr const host::Dialect& dialect = codes_on ? kCodesDialect : kRawDialect;
  const bool(&plain)[256] = codes_on ? kPlainBytes.codes_on : kPlainBytes.raw;
  const uint8_t* const end = bytes + length;
  const uint8_t* at = bytes;
  for (;;) {
    if (drawing != Drawing::kBytes && plain[*at] && !state.insert_mode) {
      // The NUL after the emulator's text ends the run at the latest.
      const uint8_t* const run = at;
      at = scrn::write_while(at, plain);
      e.forward_bytes<drawing>(run, static_cast<size_t>(at - run));
    }
    // *end is that NUL, so *at may be read, and only a NUL may be the end.
    if (dialect.ends_text(*at) || (*at == host::kNul && at == end)) return static_cast<size_t>(at - bytes);
    text_byte<codes_on, drawing>(e, at);
    if (++at == end) return length;
  }
}

template <Drawing drawing>
void on_passed(void* consumer, const uint8_t* bytes, size_t length) {
  static_cast<Emulation*>(consumer)->forward_bytes<drawing>(bytes, length);
}

void on_sequence(void*, const host::ControlSequence& sequence) { act_on_sequence(sequence); }

template <Drawing drawing>
void on_command(void* consumer, const host::AvatarCommand& command) {
  auto& e = *static_cast<Emulation*>(consumer);
  switch (command.introducer) {
    case kCtrlF:
      e.before_code<drawing>();
      show_information(command.operands[0]);
      e.after_code<drawing>();
      return;
    case kCtrlK:
      e.before_code<drawing>();
      run_system_code(command.operands[0]);
      e.after_code<drawing>();
      return;
    default:
      act_on_avatar(command);
      return;
  }
}

void on_no_rip_line(void*) {}

// Not a sequence we know: the terminal shows both bytes as they are.
void on_escape_pair(void*, uint8_t second) {
  draw_plain(kEscape);
  draw_plain(second);
}

template <bool codes_on, Drawing drawing>
constexpr host::AnsiAvatarTokenizer::Callbacks kCallbacks = {
    .dialect = codes_on ? &kCodesDialect : &kRawDialect,
    .text = &on_text<codes_on, drawing>,
    .passed = &on_passed<drawing>,
    .sequence = &on_sequence,
    .acted_on = &kActedOnFinals,
    .avatar = &on_command<drawing>,
    .rip_line_end = &on_no_rip_line,
    .escape_pair = &on_escape_pair,
    .text_may_nest = codes_on,  // the Ctrl-A pause runs the kernel
};

// Flattened: the tokenizer and the callbacks here become one loop.
template <bool codes_on, Drawing drawing>
[[gnu::flatten]] void feed(const uint8_t* bytes, size_t length, Emulation* e) {
  if (drawing == Drawing::kBytes) {
    for (size_t i = 0; i < length; ++i) state.tokenizer.feed<kCallbacks<codes_on, drawing>>(bytes + i, 1, e);
    return;
  }
  if (drawing == Drawing::kRuns) scrn::hold_updates();
  state.tokenizer.feed<kCallbacks<codes_on, drawing>>(bytes, length, e);
  if (drawing == Drawing::kRuns) scrn::release_updates();
}

template <bool codes_on>
void feed(const uint8_t* bytes, size_t length, Emulation* e) {
  if (!fast_paths) {
    feed<codes_on, Drawing::kBytes>(bytes, length, e);
  } else if (e->forward) {
    feed<codes_on, Drawing::kForwardedRuns>(bytes, length, e);
  } else {
    feed<codes_on, Drawing::kRuns>(bytes, length, e);
  }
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

namespace {

void run(const uint8_t* bytes, size_t length, Emulation* e) {
  if (kx_control.send_files_raw != 0) {
    feed<false>(bytes, length, e);
  } else {
    feed<true>(bytes, length, e);
  }
  e->forwarded.send();
}

// Out of line: the room for the forwarded bytes is on the stack only while
// something is forwarded, not under every drawing of the local screen.
[[gnu::noinline]] void run_forwarded(const uint8_t* bytes, size_t length) {
  char room[kForwardedRoom];
  Emulation e(true, room);
  run(bytes, length, &e);
}

}  // namespace

// A NUL inside the text is a byte like any other (an AVATAR operand, say);
// the one at text[length] ends the runs. The emulator's state runs behind
// with the screen while output is kept, so it is caught up first.
void emulate(const char* text, size_t length, bool forward_flag) {
  catch_up_screen();
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  if (forward_flag) {
    run_forwarded(bytes, length);
    return;
  }
  Emulation e(false, nullptr);
  run(bytes, length, &e);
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

// Output for the local screen only: kept while nobody sees it, else drawn.
void draw_locally(const char* text, size_t length) {
  if (kestrix::emulator::keep_for_unseen_screen(text, length)) return;
  kestrix::emulator::emulate(text, length, false);
}

}  // namespace

void kestrix::write_emulated_bytes(const char* text, size_t length, bool to_caller) {
  if (to_caller && kx_control.send_files_raw != 0) {
    // The caller gets the text untouched, in blocks; only the local screen
    // is emulated.
    for (size_t left = length, offset = 0; left > 0;) {
      const size_t block = left < kestrix::kLargestPortBlock ? left : kestrix::kLargestPortBlock;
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
  kestrix::emulator::emulate(text, ch == '\0' ? 0 : 1, true);  // a NUL was never written here
}
