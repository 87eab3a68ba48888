// Reading the unseen screen's kept output ahead of drawing it: where the
// whole window is cleared, and what the emulator carries past the clear,
// found from the bytes alone.
//
// A full clear (a form feed in text, ESC [ 2 J) blanks the window and
// homes the cursor, so nothing drawn before it shows afterwards except
// through the state a clear leaves alone: the screen's attribute and the
// emulator's insert mode, clear-screen attribute and saved cursor. The
// reader feeds the kept bytes to a tokenizer of its own in the emulator's
// dialect, so it gets the very tokens the emulator will act on, and does
// to that state what the emulator's handlers do, drawing nothing; it notes
// the last clear and the state there, and the unseen screen
// (emulator_backlog.cpp) forgets what came before and starts its drawing
// from that state. The same reading tells the attribute the kept output
// leaves, which the control block's current_attribute must show at once.
//
// The saved cursor is where the cursor stood at ESC [ s, which only drawing
// tells. When the last ESC [ s came after a clear (and no ESC [ u between
// them needs an older saved cursor), the bytes from that clear to it tell
// it: the reader names them as the clear's prefix, for the unseen screen
// to keep and draw, unseen, before it draws the clear. Otherwise the saved
// cursor is lost to the reader until the output is drawn up to its ESC [ s.
//
// Offsets are the bytes' places in the kept output, which the unseen
// screen gives with each read and corrects when it forgets or draws a
// front part.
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

// Where the saved cursor at a point of the kept output comes from.
struct SavedCursor {
  enum class Kind : uint8_t {
    kKnown,   // the carried state holds it
    kHeld,    // the prefix the unseen screen holds tells it
    kPrefix,  // the kept bytes [from, to), drawn from `start` (a clear), tell it
    kLost,    // only drawing up to the last ESC [ s tells it
  };
  Kind kind;
  size_t from, to;
  Carried start;
};

class KeptReader {
 public:
  // What one read() found.
  struct Found {
    bool clear;          // a full clear...
    size_t after_clear;  // ...ending before this offset...
    Carried at_clear;    // ...the state it left...
    SavedCursor saved;   // ...and where its saved cursor comes from
    bool attribute_set;  // the bytes set the attribute (now().attribute)
  };

  // Reads on from plain text in this state (the real one), at offset 0.
  void start(const Carried& carried);
  // The emulator's restart between two pieces: its initial state, the
  // screen's attribute as it was.
  void restart();
  // The next `length` kept bytes, at `offset` in the kept output.
  Found read(const uint8_t* bytes, size_t length, size_t offset);
  // The unseen screen forgot the kept output before `cut` for a clear the
  // last read found, holding its prefix when it named one.
  void forgot(size_t cut);
  // The unseen screen drew the kept output before `cut`; `real` is the
  // emulator's state there.
  void drew(size_t cut, const Carried& real);

  // The state after everything read (the saved cursor as saved() says).
  const Carried& now() const { return now_; }
  const SavedCursor& saved() const { return saved_; }

 private:
  static size_t on_text(void* reader, const uint8_t* bytes, size_t length);
  static void on_passed(void* reader, const uint8_t* bytes, size_t length);
  static void on_sequence(void* reader, const host::ControlSequence& sequence);
  static void on_avatar(void* reader, const host::AvatarCommand& command);
  static void on_rip_line_end(void* reader);
  static const host::AnsiAvatarTokenizer::Callbacks kCallbacks;

  void set_attribute(uint8_t attribute);
  void cleared(size_t after);
  void cursor_saved(size_t after);
  void cursor_restored();

  host::AnsiAvatarTokenizer tokenizer_;
  Carried now_{};
  SavedCursor saved_{};
  size_t last_save_end_ = 0;  // after the last ESC [ s
  // The last clear, where a prefix may start: valid while the cursor is
  // known to have gone home there.
  bool anchor_valid_ = false;
  size_t anchor_ = 0;
  Carried anchor_state_{};
  bool anchor_saved_known_ = false;  // anchor_state_ holds the saved cursor
  bool saved_since_anchor_ = false;
  bool restored_from_before_ = false;  // an ESC [ u since the anchor needed it
  // The read in progress: where its bytes start, their offset, and the
  // offset after the last bytes passed (a sequence's end).
  const uint8_t* base_ = nullptr;
  size_t offset_ = 0;
  size_t passed_end_ = 0;
  Found found_{};
};

}  // namespace kestrix::emulator
