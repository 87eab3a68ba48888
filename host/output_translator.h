// Output translator: the door's CP437 output made ready for the caller's
// terminal.
//
// Principles of operation. Everything above the line speaks code page 437;
// this stage, the last before the line, rewrites what a terminal that is
// not a PC would show wrongly, and nothing else:
//   - For a UTF-8 caller, every byte that is drawn as a glyph becomes the
//     UTF-8 form of its Unicode character, the glyphs of 0x01-0x1F and 0x7F
//     included. Bytes that act as controls pass as they are: NUL, BEL, BS,
//     TAB, LF, FF, CR, ESC and whole escape sequences, the AVATAR commands
//     after Ctrl-V and Ctrl-Y with all their operands, and RIPscrip lines
//     (a line that starts with "!|").
//   - On every terminal, ESC [ 2 J is followed by ESC [ H: ANSI.SYS and BBS
//     terminals home the cursor with the clear, xterm and its kin leave it
//     where it was, and a BBS that converts the door's output for a UTF-8
//     caller puts such a terminal behind what looks like a PC one. For the
//     same reason a form feed clears as ESC [ H ESC [ 2 J for a terminal that
//     takes ANSI (set_ansi; an AVATAR terminal keeps its own form feed).
//   - For a modern terminal (one that is not a PC terminal), a form feed
//     always clears as ESC [ H ESC [ 2 J, and a glyph drawn in the 80th
//     column moves the cursor to the next line at once (a PC terminal wraps
//     there; xterm and its kin wait for the next glyph, so art with full
//     lines would lose its line breaks). For the wrap the translator follows
//     the caller's column through text, cursor sequences and AVATAR moves,
//     as the local screen does.
// The door's bytes are cut into text, sequences, AVATAR commands and RIP
// lines by the ANSI/AVATAR tokenizer (host/ansi_avatar_tokenizer.h), whose
// state, like the column kept here, is plain data, so a sequence split
// between two writes resumes where it stopped and a copy of the translator
// resumes from the copy. Translation only ever adds bytes: a piece whose
// translation is as long as the piece went as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/ansi_avatar_tokenizer.h"

namespace host {

enum class CallerCharset : uint8_t { kCp437, kUtf8 };
enum class TerminalProfile : uint8_t { kPc, kModern };

class OutputTranslator {
 public:
  void set_charset(CallerCharset charset) { charset_ = charset; }
  void set_profile(TerminalProfile profile) { profile_ = profile; }
  // Whether the terminal takes ANSI sequences in place of a form feed.
  void set_ansi(bool ansi) { ansi_ = ansi; }
  CallerCharset charset() const { return charset_; }
  TerminalProfile profile() const { return profile_; }

  // Appends the wire form of `size` door bytes to *wire.
  void translate(const uint8_t* bytes, size_t size, std::string* wire);
  // The same into `wire`, which has room for size * kMaxExpansion bytes;
  // returns how many it wrote.
  size_t translate(const uint8_t* bytes, size_t size, char* wire);

  // The most bytes one door byte may become.
  static constexpr size_t kMaxExpansion = 8;

 private:
  // The tokenizer's callbacks, `consumer` being the translator.
  static size_t on_text(void* consumer, const uint8_t* bytes, size_t length);
  static void on_passed(void* consumer, const uint8_t* bytes, size_t length);
  static void on_sequence(void* consumer, const ControlSequence& sequence);
  static void on_avatar(void* consumer, const AvatarCommand& command);
  static void on_rip_line_end(void* consumer);
  static const AnsiAvatarTokenizer::Callbacks kCallbacks;

  // A byte of text that is no glyph: NUL, bell, backspace, tab, the line ends.
  void control(uint8_t byte);
  bool modern() const { return profile_ == TerminalProfile::kModern; }

  CallerCharset charset_ = CallerCharset::kCp437;
  TerminalProfile profile_ = TerminalProfile::kPc;
  bool ansi_ = false;
  AnsiAvatarTokenizer tokenizer_ = rip_tokenizer();
  // Where the bytes of the piece being translated go: translate() has made
  // room for the most the piece can become.
  char* out_ = nullptr;
  // The caller's column, 0-based, and the one ESC [ s saved.
  int column_ = 0;
  int saved_column_ = 0;

  static AnsiAvatarTokenizer rip_tokenizer() {
    AnsiAvatarTokenizer tokenizer;
    tokenizer.set_rip_lines(true);
    return tokenizer;
  }
};

}  // namespace host
