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

// The bytes of text that act as controls on the terminal and so are no
// glyph; ESC, Ctrl-V and Ctrl-Y start tokens and never reach the text.
constexpr std::array<bool, 256> make_controls() {
  std::array<bool, 256> controls{};
  for (const uint8_t control : {kNul, kBell, kBackspace, kTab, kLineFeed, kFormFeed, kCarriageReturn,
                                kEscape, kCtrlV, kCtrlY}) {
    controls[control] = true;
  }
  return controls;
}

constexpr std::array<bool, 256> kControls = make_controls();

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
    if (kControls[byte]) continue;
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

// The sequences that move the cursor or clear: only they change the column.
constexpr std::array<bool, 256> make_moves_and_clears() {
  std::array<bool, 256> finals{};
  for (const char final_byte : {'H', 'f', 'C', 'D', 'G', 's', 'u', 'J'}) {
    finals[static_cast<uint8_t>(final_byte)] = true;
  }
  return finals;
}

constexpr std::array<bool, 256> kMovesAndClears = make_moves_and_clears();

int clamp_column(int column) { return column < 0 ? 0 : column >= kColumns ? kColumns - 1 : column; }

}  // namespace

void OutputTranslator::translate(const uint8_t* bytes, size_t size, std::string* wire) {
  const size_t start = wire->size();
  wire->resize(start + size * kMaxExpansion);
  wire->resize(start + translate(bytes, size, wire->data() + start));
}

constexpr AnsiAvatarTokenizer::Callbacks OutputTranslator::kCallbacks = {
    .dialect = &kStandardDialect,
    .text = &OutputTranslator::on_text,
    .passed = &OutputTranslator::on_passed,
    .sequence = &OutputTranslator::on_sequence,
    .acted_on = &kMovesAndClears,
    .avatar = &OutputTranslator::on_avatar,
    .rip_line_end = &OutputTranslator::on_rip_line_end,
    .text_may_nest = false,
};

// Flattened: the tokenizer and the callbacks become one loop, as when the
// translator read the bytes itself.
[[gnu::flatten]] size_t OutputTranslator::translate(const uint8_t* bytes, size_t size, char* wire) {
  out_ = wire;
  tokenizer_.feed<kCallbacks>(bytes, size, this);
  return static_cast<size_t>(out_ - wire);
}

size_t OutputTranslator::on_text(void* consumer, const uint8_t* bytes, size_t length) {
  auto& self = *static_cast<OutputTranslator*>(consumer);
  // Locals rather than members: stores through the output's char pointer
  // could otherwise touch any member, and each would be read again.
  char* to = self.out_;
  int column = self.column_;
  const GlyphTable& table = self.charset_ == CallerCharset::kUtf8 ? kUtf8Glyphs : kSameGlyphs;
  const bool wrap = self.modern();
  size_t at = 0;
  while (at < length) {
    // Glyphs up to the next 80th column need no column test of their own.
    const size_t stretch_end = std::min(length, at + static_cast<size_t>(kColumns - column));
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
    if (at == stretch_end) continue;
    // A control: those of the text are the translator's, those that start
    // a token or end a line the tokenizer's, unless it offers just that.
    if (kStandardDialect.ends_text(bytes[at]) && length > 1) break;
    self.out_ = to;
    self.column_ = column;
    self.control(bytes[at++]);
    to = self.out_;
    column = self.column_;
  }
  self.out_ = to;
  self.column_ = column;
  return at;
}

void OutputTranslator::control(uint8_t byte) {
  switch (byte) {
    case kFormFeed:
      if (modern() || ansi_) {
        std::memcpy(out_, kClearFromHome, sizeof kClearFromHome - 1);
        out_ += sizeof kClearFromHome - 1;
      } else {
        *out_++ = static_cast<char>(byte);
      }
      column_ = 0;
      return;
    case kCarriageReturn:
      column_ = 0;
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
  *out_++ = static_cast<char>(byte);
}

void OutputTranslator::on_passed(void* consumer, const uint8_t* bytes, size_t length) {
  auto& self = *static_cast<OutputTranslator*>(consumer);
  char* to = self.out_;
  // Most are colour sequences of a few bytes, cheaper copied in place.
  if (length <= 16) {
    for (size_t i = 0; i < length; ++i) to[i] = static_cast<char>(bytes[i]);
  } else {
    std::memcpy(to, bytes, length);
  }
  self.out_ = to + length;
}

void OutputTranslator::on_sequence(void* consumer, const ControlSequence& sequence) {
  auto& self = *static_cast<OutputTranslator*>(consumer);
  if (sequence.private_marker) return;
  const int first = sequence.parameters[0];
  const int count = first < 1 ? 1 : first;
  int& column = self.column_;
  switch (sequence.final_byte) {
    case 'H':
    case 'f':
      column = clamp_column((sequence.parameters[1] < 1 ? 1 : sequence.parameters[1]) - 1);
      break;
    case 'C':
      column = clamp_column(column + count);
      break;
    case 'D':
      column = clamp_column(column - count);
      break;
    case 'G':
      column = clamp_column(count - 1);
      break;
    case 's':
      self.saved_column_ = column;
      break;
    case 'u':
      column = self.saved_column_;
      break;
    case 'J':
      if (first == 2) {
        column = 0;
        // ANSI.SYS homes the cursor with the clear; other terminals leave
        // it where it was, also behind a BBS that makes them look like PCs.
        std::memcpy(self.out_, kHome, sizeof kHome - 1);
        self.out_ += sizeof kHome - 1;
      }
      break;
    default:
      break;
  }
}

void OutputTranslator::on_avatar(void* consumer, const AvatarCommand& command) {
  auto& self = *static_cast<OutputTranslator*>(consumer);
  int& column = self.column_;
  if (command.introducer == kCtrlY) {
    column = (column + command.operands[1]) % kColumns;
    return;
  }
  switch (command.command) {
    case kAvatarCursorLeft:
      column = clamp_column(column - 1);
      break;
    case kAvatarCursorRight:
      column = clamp_column(column + 1);
      break;
    case kAvatarMoveCursor:  // row, column
      column = clamp_column(command.operands[1] - 1);
      break;
    default:
      break;
  }
}

void OutputTranslator::on_rip_line_end(void* consumer) { static_cast<OutputTranslator*>(consumer)->column_ = 0; }

}  // namespace host
