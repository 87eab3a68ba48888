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
// The state is an enum plus a few counters, so a sequence split between two
// writes resumes where it stopped. Translation only ever adds bytes: a
// piece whose translation is as long as the piece went as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
  enum class State : uint8_t {
    kText,
    kAfterEsc,
    kSequence,     // after ESC [
    kAvatar,       // after Ctrl-V: the command byte
    kOperands,     // `operands_` bytes still belong to the command
    kPatternSize,  // ^V^Y: its length byte comes next
    kRip,          // a RIPscrip line, up to its line end
  };

  // Where translated bytes go: translate() makes room for the most a piece
  // can become, so each put is a plain store.
  struct Out {
    char* at;
    void put(char byte) { *at++ = byte; }
    void put(uint8_t byte) { *at++ = static_cast<char>(byte); }
    void put(const char* bytes, size_t length) {
      for (size_t i = 0; i < length; ++i) *at++ = bytes[i];
    }
    template <size_t N>
    void put(const char (&text)[N]) {
      put(text, N - 1);
    }
  };

  // Translates the glyphs from bytes[at], and the whole colour sequences
  // (ESC [ digits and semicolons m) among them, up to the first byte that is
  // neither (or `size`); returns where it stopped. Most of an ANSI file.
  size_t glyph_run(const uint8_t* bytes, size_t at, size_t size, Out& out);
  void text_byte(uint8_t byte, Out& out);
  void glyph(uint8_t byte, Out& out);
  // Passes the sequence's bytes from bytes[at] on; returns the place of its
  // final byte, or `size` when the sequence goes on past the piece.
  size_t sequence_run(const uint8_t* bytes, size_t at, size_t size, Out& out);
  void read_parameters(const uint8_t* bytes, size_t size);
  void begin_sequence();  // after ESC [
  void sequence_done(uint8_t final_byte, Out& out);
  void avatar_command(uint8_t command);
  void operand(uint8_t byte);
  bool modern() const { return profile_ == TerminalProfile::kModern; }

  CallerCharset charset_ = CallerCharset::kCp437;
  TerminalProfile profile_ = TerminalProfile::kPc;
  bool ansi_ = false;
  State state_ = State::kText;
  bool line_start_ = true;
  bool rip_bang_ = false;       // a "!" began the line: "|" makes it RIP
  bool rip_backslash_ = false;  // a RIP line continues past a "\" line end
  // The caller's column, 0-based, and the one ESC [ s saved.
  int column_ = 0;
  int saved_column_ = 0;
  // Sequence parameters: up to two numbers, -1 when empty; a private
  // marker ("?", "=" ...) makes the sequence one the column ignores.
  int parameters_[2] = {-1, -1};
  int parameter_count_ = 0;
  bool private_sequence_ = false;
  bool fresh_sequence_ = false;  // nothing of the sequence's parameters read yet
  // AVATAR operands: how many are left, and for ^V^H which one is next.
  int operands_ = 0;
  uint8_t command_ = 0;
  int operand_index_ = 0;
};

}  // namespace host
