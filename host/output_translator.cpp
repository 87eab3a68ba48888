#include "host/output_translator.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/avatar_commands.h"
#include "host/control_chars.h"
#include "host/cp437.h"

namespace host {
namespace {

constexpr int kColumns = 80;
constexpr int kTabStop = 8;

// What a text byte is to the terminal: a glyph, or a control of its own.
enum class Kind : uint8_t { kGlyph, kControl, kFormFeed, kEscape, kAvatar, kRepeat };

constexpr std::array<Kind, 256> make_kinds() {
  std::array<Kind, 256> kinds{};
  for (auto& kind : kinds) kind = Kind::kGlyph;
  for (uint8_t control : {kNul, kBell, kBackspace, kTab, kLineFeed, kCarriageReturn}) {
    kinds[control] = Kind::kControl;
  }
  kinds[kFormFeed] = Kind::kFormFeed;
  kinds[kEscape] = Kind::kEscape;
  kinds[kCtrlV] = Kind::kAvatar;
  kinds[kCtrlY] = Kind::kRepeat;
  return kinds;
}

constexpr std::array<Kind, 256> kKinds = make_kinds();

// Every byte's form in plain text, four bytes to an entry so that one store
// writes it: its bytes, then their count, 0 for a byte that is no glyph.
// One table for UTF-8 callers, one for bytes as they are.
struct WireGlyph {
  char bytes[3];
  uint8_t length;
};
static_assert(sizeof(WireGlyph) == 4);

using GlyphTable = std::array<WireGlyph, 256>;

GlyphTable make_glyph_table(bool utf8) {
  GlyphTable table{};
  for (int byte = 0; byte < 256; ++byte) {
    WireGlyph& glyph = table[byte];
    if (kKinds[byte] != Kind::kGlyph) continue;
    const bool drawn_differently = byte < 0x20 || byte >= 0x7F;
    if (!utf8 || !drawn_differently) {
      glyph.bytes[0] = static_cast<char>(byte);
      glyph.length = 1;
      continue;
    }
    char buffer[4];
    glyph.length = static_cast<uint8_t>(utf8_encode(cp437_to_unicode(static_cast<uint8_t>(byte)), buffer));
    for (size_t i = 0; i < glyph.length && i < 3; ++i) glyph.bytes[i] = buffer[i];
  }
  return table;
}

// The code page's tables are constants, so these are ready before any output.
const GlyphTable kUtf8Glyphs = make_glyph_table(true);
const GlyphTable kSameGlyphs = make_glyph_table(false);

constexpr char kClearFromHome[] = "\x1b[H\x1b[2J";
constexpr char kHome[] = "\x1b[H";

int clamp_column(int column) { return column < 0 ? 0 : column >= kColumns ? kColumns - 1 : column; }

}  // namespace

void OutputTranslator::translate(const uint8_t* bytes, size_t size, std::string* wire) {
  const size_t start = wire->size();
  wire->resize(start + size * kMaxExpansion);
  wire->resize(start + translate(bytes, size, wire->data() + start));
}

size_t OutputTranslator::translate(const uint8_t* bytes, size_t size, char* wire) {
  Out out{wire};
  for (size_t i = 0; i < size; ++i) {
    // The usual bytes, tested first: a run of glyphs in plain text.
    if (state_ == State::kText && !line_start_ && !rip_bang_) {
      i = glyph_run(bytes, i, size, out);
      if (i == size) break;
    }
    const uint8_t byte = bytes[i];
    // Next most usual: a control sequence, ESC [ and all, in this piece.
    if (state_ == State::kText && byte == kEscape && i + 1 < size && bytes[i + 1] == '[') {
      line_start_ = rip_bang_ = false;
      out.put(kEscape);
      out.put('[');
      begin_sequence();
      i = sequence_run(bytes, i + 2, size, out);
      continue;
    }
    switch (state_) {
      case State::kText:
        text_byte(byte, out);
        break;
      case State::kAfterEsc:
        out.put(static_cast<char>(byte));
        if (byte == '[') {
          begin_sequence();
        } else {
          state_ = State::kText;
        }
        break;
      case State::kSequence:
        i = sequence_run(bytes, i, size, out);
        break;
      case State::kAvatar:
        out.put(static_cast<char>(byte));
        avatar_command(byte);
        break;
      case State::kPatternSize:
        out.put(static_cast<char>(byte));
        operands_ = byte + 1;  // the pattern, then its count
        state_ = State::kOperands;
        break;
      case State::kOperands:
        out.put(static_cast<char>(byte));
        operand(byte);
        break;
      case State::kRip:
        out.put(static_cast<char>(byte));
        if (byte == kCarriageReturn || byte == kLineFeed) {
          if (!rip_backslash_) {
            state_ = State::kText;
            line_start_ = true;
            column_ = 0;
          }
        } else {
          rip_backslash_ = byte == '\\';
        }
        break;
    }
  }
  return static_cast<size_t>(out.at - wire);
}

void OutputTranslator::text_byte(uint8_t byte, Out& out) {
  const bool at_line_start = line_start_;
  line_start_ = false;
  if (rip_bang_) {
    rip_bang_ = false;
    if (byte == '|') {
      out.put('|');
      state_ = State::kRip;
      rip_backslash_ = false;
      return;
    }
  }
  switch (kKinds[byte]) {
    case Kind::kGlyph:
      if (byte == '!' && at_line_start) rip_bang_ = true;
      glyph(byte, out);
      return;
    case Kind::kControl:
      out.put(static_cast<char>(byte));
      switch (byte) {
        case kCarriageReturn:
          column_ = 0;
          line_start_ = true;
          break;
        case kLineFeed:
          line_start_ = true;
          break;
        case kBackspace:
          if (column_ > 0) --column_;
          break;
        case kTab:
          column_ = clamp_column((column_ / kTabStop + 1) * kTabStop);
          break;
        default:
          break;
      }
      return;
    case Kind::kFormFeed:
      if (modern() || ansi_) {
        out.put(kClearFromHome);
      } else {
        out.put(static_cast<char>(byte));
      }
      column_ = 0;
      line_start_ = true;
      return;
    case Kind::kEscape:
      out.put(static_cast<char>(byte));
      state_ = State::kAfterEsc;
      return;
    case Kind::kAvatar:
      out.put(static_cast<char>(byte));
      state_ = State::kAvatar;
      return;
    case Kind::kRepeat:
      out.put(static_cast<char>(byte));
      command_ = kCtrlY;
      operand_index_ = 0;
      operands_ = kRepeatOperands;
      state_ = State::kOperands;
      return;
  }
}

void OutputTranslator::glyph(uint8_t byte, Out& out) {
  const WireGlyph& glyph = (charset_ == CallerCharset::kUtf8 ? kUtf8Glyphs : kSameGlyphs)[byte];
  out.put(glyph.bytes, glyph.length);
  if (++column_ < kColumns) return;
  column_ = 0;
  if (modern()) out.put("\r\n");
}

size_t OutputTranslator::glyph_run(const uint8_t* bytes, size_t at, size_t size, Out& out) {
  // Locals rather than members: stores through the output's char pointer
  // could otherwise touch any member, and each would be read again.
  char* to = out.at;
  int column = column_;
  const GlyphTable& table = charset_ == CallerCharset::kUtf8 ? kUtf8Glyphs : kSameGlyphs;
  const bool wrap = modern();
  while (at < size) {
    // Glyphs up to the next 80th column need no column test of their own.
    const size_t stretch_end = std::min(size, at + static_cast<size_t>(kColumns - column));
    const size_t stretch_start = at;
    for (; at < stretch_end; ++at) {
      const WireGlyph glyph = table[bytes[at]];
      if (glyph.length == 0) break;
      std::memcpy(to, &glyph, sizeof glyph);  // the room is there; the count is overwritten next
      to += glyph.length;
    }
    column += static_cast<int>(at - stretch_start);
    if (column == kColumns) {
      column = 0;
      if (wrap) {
        *to++ = '\r';
        *to++ = '\n';
      }
    }
    if (at == size || at < stretch_end) {
      // A byte that is no glyph. Whole sequences that only colour the text
      // are the most usual of those and go on here; anything else is left
      // to the byte-by-byte machine.
      if (at + 2 >= size || bytes[at] != kEscape || bytes[at + 1] != '[') break;
      size_t end = at + 2;
      while (end < size && bytes[end] >= 0x30 && bytes[end] <= 0x3B) ++end;  // digits and ;
      if (end == size || bytes[end] != 'm') break;
      const size_t length = end + 1 - at;
      // One fixed copy where the piece has the bytes: the output has room
      // for eight bytes per byte of the sequence, and the count says what
      // stays.
      if (length <= 16 && at + 16 <= size) {
        std::memcpy(to, bytes + at, 16);
      } else {
        std::memcpy(to, bytes + at, length);
      }
      to += length;
      at = end + 1;
    }
  }
  out.at = to;
  column_ = column;
  return at;
}

void OutputTranslator::begin_sequence() {
  state_ = State::kSequence;
  parameters_[0] = parameters_[1] = -1;
  parameter_count_ = 0;
  private_sequence_ = false;
  fresh_sequence_ = true;
}

// The finals whose sequences move the cursor or clear: only they need their
// parameters.
bool moves_or_clears(uint8_t final_byte) {
  switch (final_byte) {
    case 'H': case 'f': case 'C': case 'D': case 'G': case 's': case 'u': case 'J':
      return true;
    default:
      return false;
  }
}

size_t OutputTranslator::sequence_run(const uint8_t* bytes, size_t at, size_t size, Out& out) {
  // The usual case: the whole sequence is in this piece. Its bytes go in
  // one copy, and only a sequence that moves the cursor is read.
  if (fresh_sequence_) {
    size_t end = at;
    while (end < size && bytes[end] >= 0x20 && bytes[end] <= 0x3F) ++end;
    if (end < size) {
      std::memcpy(out.at, bytes + at, end - at + 1);
      out.at += end - at + 1;
      state_ = State::kText;
      const uint8_t final_byte = bytes[end];
      if (final_byte >= 0x40 && final_byte <= 0x7E && moves_or_clears(final_byte)) {
        read_parameters(bytes + at, end - at);
        sequence_done(final_byte, out);
      }
      return end;
    }
    fresh_sequence_ = false;
  }
  // A sequence split across pieces: byte by byte.
  for (; at < size; ++at) {
    const uint8_t byte = bytes[at];
    out.put(byte);
    if (byte >= 0x20 && byte <= 0x3F) {
      read_parameters(&byte, 1);
      continue;
    }
    state_ = State::kText;
    if (byte >= 0x40 && byte <= 0x7E) sequence_done(byte, out);
    return at;
  }
  return size;
}

void OutputTranslator::read_parameters(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = bytes[i];
    if (byte >= '0' && byte <= '9') {
      if (parameter_count_ == 0) parameter_count_ = 1;
      if (parameter_count_ <= 2) {
        int& value = parameters_[parameter_count_ - 1];
        value = std::min(9999, (value < 0 ? 0 : value) * 10 + (byte - '0'));
      }
    } else if (byte == ';') {
      parameter_count_ = (parameter_count_ == 0 ? 1 : parameter_count_) + 1;
    } else if (byte >= 0x3C && byte <= 0x3F) {  // < = > ?
      private_sequence_ = true;
    }  // intermediate bytes 0x20-0x2F carry nothing the column needs
  }
}

void OutputTranslator::sequence_done(uint8_t final_byte, Out& out) {
  if (private_sequence_) return;
  const int first = parameters_[0];
  const int count = first < 1 ? 1 : first;
  switch (final_byte) {
    case 'H':
    case 'f':
      column_ = clamp_column((parameters_[1] < 1 ? 1 : parameters_[1]) - 1);
      break;
    case 'C':
      column_ = clamp_column(column_ + count);
      break;
    case 'D':
      column_ = clamp_column(column_ - count);
      break;
    case 'G':
      column_ = clamp_column(count - 1);
      break;
    case 's':
      saved_column_ = column_;
      break;
    case 'u':
      column_ = saved_column_;
      break;
    case 'J':
      if (first == 2) {
        column_ = 0;
        // ANSI.SYS homes the cursor with the clear; other terminals leave
        // it where it was, also behind a BBS that makes them look like PCs.
        out.put(kHome);
      }
      break;
    default:
      break;
  }
}

void OutputTranslator::avatar_command(uint8_t command) {
  command_ = command;
  operand_index_ = 0;
  state_ = State::kText;
  switch (command) {
    case kAvatarCursorLeft:
      column_ = clamp_column(column_ - 1);
      return;
    case kAvatarCursorRight:
      column_ = clamp_column(column_ + 1);
      return;
    case kAvatarRepeatPattern:
      state_ = State::kPatternSize;
      return;
    default:
      break;
  }
  operands_ = kAvatarOperandCounts[command];
  if (operands_ > 0) state_ = State::kOperands;
}

void OutputTranslator::operand(uint8_t byte) {
  const int index = operand_index_++;
  if (command_ == kAvatarMoveCursor && index == 1) column_ = clamp_column(byte - 1);  // ^V^H row, column
  if (command_ == kCtrlY && index == 1) column_ = (column_ + byte) % kColumns;
  if (--operands_ <= 0) state_ = State::kText;
}

}  // namespace host
