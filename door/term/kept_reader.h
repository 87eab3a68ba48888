// Reading the unseen screen's kept output ahead of drawing it: where the
// whole window is cleared, and what the emulator carries past the clear,
// found from the bytes alone.
//
// A full clear (a form feed in text, ESC [ 2 J) blanks the window and
// homes the cursor, so nothing drawn before it shows afterwards except
// through the state a clear leaves alone: the screen's attribute and the
// emulator's insert mode, clear-screen attribute and saved cursor. The reader follows that state through the host
// tokenizer's tokens, acting on them as the emulator does, and notes the
// last clear and the state there; the unseen screen (emulator_backlog.cpp)
// then forgets what came before and starts its drawing from that state.
// The same reading tells the attribute the kept output leaves, which the
// control block's current_attribute must show at once.
//
// Exact or nothing:
//   - The saved cursor is where the cursor stood at ESC [ s, which only
//     drawing tells: after one, clears note nothing until the emulator
//     restarts or the reader starts again on drawn output.
//   - A sequence the emulator reads otherwise than the tokenizer (a
//     parameter longer than three characters, more than ten of them, a
//     byte other than digits, ";" and "?" before the final) loses the
//     reader: lost() is then true, and the kept output is to be drawn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/ansi_avatar_tokenizer.h"

namespace kestrix::emulator {

// What the emulator carries past a full clear, besides the blank window
// and the cursor at home.
struct Carried {
  uint8_t attribute;  // the screen's
  bool insert_mode;
  uint8_t clear_attribute;
  uint8_t saved_column, saved_row;
};

class KeptReader {
 public:
  // What one read() found.
  struct Found {
    bool clear;           // a clear whose state is known...
    size_t after_clear;   // ...ending before this offset in the bytes read...
    Carried at_clear;     // ...and the state it left
    bool attribute_set;   // the bytes set the attribute (now().attribute)
  };

  // Reads on from plain text in this state, the saved cursor known.
  void start(const Carried& carried);
  // The emulator's restart between two pieces: its initial state, the
  // screen's attribute as it was.
  void restart();
  // The next `length` kept bytes, following the ones before.
  Found read(const uint8_t* bytes, size_t length);

  bool lost() const { return lost_; }
  // The state after everything read.
  const Carried& now() const { return now_; }

 private:
  // Where the token that `passed` bytes belong to stands.
  enum class Token : uint8_t { kNone, kEscape, kSequence, kCommand };
  // The longest parameter text the emulator reads whole: ten parameters of
  // three characters and the nine semicolons between them.
  static constexpr size_t kParameterTextMax = 39;

  static size_t on_text(void* reader, const uint8_t* bytes, size_t length);
  static void on_passed(void* reader, const uint8_t* bytes, size_t length);
  static void on_sequence(void* reader, const host::ControlSequence& sequence);
  static void on_avatar(void* reader, const host::AvatarCommand& command);
  static void on_rip_line_end(void* reader);
  static const host::AnsiAvatarTokenizer::Callbacks kCallbacks;

  void passed_byte(uint8_t byte, size_t after);
  void end_sequence(uint8_t final_byte, size_t after);
  void set_attribute(uint8_t attribute);
  void cleared(size_t after);

  host::AnsiAvatarTokenizer tokenizer_;
  Carried now_{};
  bool saved_known_ = true;
  bool lost_ = false;
  Token token_ = Token::kNone;
  char parameters_[kParameterTextMax];
  size_t parameters_length_ = 0;
  // The read in progress.
  const uint8_t* base_ = nullptr;
  Found found_{};
};

}  // namespace kestrix::emulator
