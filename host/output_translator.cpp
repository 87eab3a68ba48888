#include "host/output_translator.h"

#include <algorithm>
#include <array>

#include "host/cp437.h"

namespace host {
namespace {

constexpr uint8_t kNul = 0x00;
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kCtrlV = 0x16;
constexpr uint8_t kCtrlY = 0x19;
constexpr uint8_t kEsc = 0x1B;

constexpr int kColumns = 80;
constexpr int kTabStop = 8;

// What a text byte is to the terminal: a glyph, or a control of its own.
enum class Kind : uint8_t { kGlyph, kControl, kFormFeed, kEsc, kAvatar, kRepeat };

constexpr std::array<Kind, 256> make_kinds() {
  std::array<Kind, 256> kinds{};
  for (auto& kind : kinds) kind = Kind::kGlyph;
  for (uint8_t control : {kNul, kBell, kBackspace, kTab, kLineFeed, kCarriageReturn}) {
    kinds[control] = Kind::kControl;
  }
  kinds[kFormFeed] = Kind::kFormFeed;
  kinds[kEsc] = Kind::kEsc;
  kinds[kCtrlV] = Kind::kAvatar;
  kinds[kCtrlY] = Kind::kRepeat;
  return kinds;
}

constexpr std::array<Kind, 256> kKinds = make_kinds();

// The UTF-8 form of every byte's glyph, worked out once.
struct Utf8Glyph {
  uint8_t length;
  char bytes[3];
};

std::array<Utf8Glyph, 256> make_utf8_glyphs() {
  std::array<Utf8Glyph, 256> glyphs{};
  for (int byte = 0; byte < 256; ++byte) {
    char buffer[4];
    const size_t length = utf8_encode(cp437_to_unicode(static_cast<uint8_t>(byte)), buffer);
    glyphs[byte].length = static_cast<uint8_t>(length);
    for (size_t i = 0; i < length && i < 3; ++i) glyphs[byte].bytes[i] = buffer[i];
  }
  return glyphs;
}

const std::array<Utf8Glyph, 256>& utf8_glyphs() {
  static const std::array<Utf8Glyph, 256> glyphs = make_utf8_glyphs();
  return glyphs;
}

// Operands after Ctrl-V and the command byte; the pattern repeat's are
// counted from its length byte.
int avatar_operands(uint8_t command) {
  switch (command) {
    case 0x01:  // attribute
      return 1;
    case 0x08:  // move: row, column
      return 2;
    case 0x0A:  // scroll up and down: lines, top, left, bottom, right
    case 0x0B:
      return 5;
    case 0x0C:  // clear area: attribute, lines, columns
      return 3;
    case 0x0D:  // fill area: attribute, character, lines, columns
      return 4;
    default:
      return 0;
  }
}

constexpr char kModernClear[] = "\x1b[H\x1b[2J";
constexpr char kHome[] = "\x1b[H";

int clamp_column(int column) { return column < 0 ? 0 : column >= kColumns ? kColumns - 1 : column; }

}  // namespace

void OutputTranslator::translate(const uint8_t* bytes, size_t size, std::string* wire) {
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = bytes[i];
    switch (state_) {
      case State::kText:
        text_byte(byte, wire);
        break;
      case State::kAfterEsc:
        wire->push_back(static_cast<char>(byte));
        if (byte == '[') {
          state_ = State::kSequence;
          parameters_[0] = parameters_[1] = -1;
          parameter_count_ = 0;
          private_sequence_ = false;
        } else {
          state_ = State::kText;
        }
        break;
      case State::kSequence:
        sequence_byte(byte, wire);
        break;
      case State::kAvatar:
        wire->push_back(static_cast<char>(byte));
        avatar_command(byte);
        break;
      case State::kPatternSize:
        wire->push_back(static_cast<char>(byte));
        operands_ = byte + 1;  // the pattern, then its count
        state_ = State::kOperands;
        break;
      case State::kOperands:
        wire->push_back(static_cast<char>(byte));
        operand(byte);
        break;
      case State::kRip:
        wire->push_back(static_cast<char>(byte));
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
}

void OutputTranslator::text_byte(uint8_t byte, std::string* wire) {
  const bool at_line_start = line_start_;
  line_start_ = false;
  if (rip_bang_) {
    rip_bang_ = false;
    if (byte == '|') {
      wire->push_back('|');
      state_ = State::kRip;
      rip_backslash_ = false;
      return;
    }
  }
  switch (kKinds[byte]) {
    case Kind::kGlyph:
      if (byte == '!' && at_line_start) rip_bang_ = true;
      glyph(byte, wire);
      return;
    case Kind::kControl:
      wire->push_back(static_cast<char>(byte));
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
      if (modern()) {
        wire->append(kModernClear);
      } else {
        wire->push_back(static_cast<char>(byte));
      }
      column_ = 0;
      line_start_ = true;
      return;
    case Kind::kEsc:
      wire->push_back(static_cast<char>(byte));
      state_ = State::kAfterEsc;
      return;
    case Kind::kAvatar:
      wire->push_back(static_cast<char>(byte));
      state_ = State::kAvatar;
      return;
    case Kind::kRepeat:
      wire->push_back(static_cast<char>(byte));
      command_ = kCtrlY;
      operand_index_ = 0;
      operands_ = 2;  // character, count
      state_ = State::kOperands;
      return;
  }
}

void OutputTranslator::glyph(uint8_t byte, std::string* wire) {
  const bool drawn_differently = byte >= 0x80 || byte < 0x20 || byte == 0x7F;
  if (charset_ == CallerCharset::kUtf8 && drawn_differently) {
    const Utf8Glyph& utf8 = utf8_glyphs()[byte];
    wire->append(utf8.bytes, utf8.length);
  } else {
    wire->push_back(static_cast<char>(byte));
  }
  if (++column_ < kColumns) return;
  column_ = 0;
  if (modern()) wire->append("\r\n");
}

void OutputTranslator::sequence_byte(uint8_t byte, std::string* wire) {
  wire->push_back(static_cast<char>(byte));
  if (byte >= '0' && byte <= '9') {
    if (parameter_count_ == 0) parameter_count_ = 1;
    if (parameter_count_ <= 2) {
      int& value = parameters_[parameter_count_ - 1];
      value = std::min(9999, (value < 0 ? 0 : value) * 10 + (byte - '0'));
    }
    return;
  }
  if (byte == ';') {
    parameter_count_ = (parameter_count_ == 0 ? 1 : parameter_count_) + 1;
    return;
  }
  if (byte >= 0x3C && byte <= 0x3F) {  // < = > ?
    private_sequence_ = true;
    return;
  }
  if (byte >= 0x20 && byte <= 0x2F) return;  // intermediate bytes
  state_ = State::kText;
  if (byte >= 0x40 && byte <= 0x7E) sequence_done(byte, wire);
}

void OutputTranslator::sequence_done(uint8_t final_byte, std::string* wire) {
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
        // it where it was.
        if (modern()) wire->append(kHome);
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
    case 0x05:  // cursor left
      column_ = clamp_column(column_ - 1);
      return;
    case 0x06:  // cursor right
      column_ = clamp_column(column_ + 1);
      return;
    case 0x19:  // pattern repeat: length, pattern, count
      state_ = State::kPatternSize;
      return;
    default:
      break;
  }
  operands_ = avatar_operands(command);
  if (operands_ > 0) state_ = State::kOperands;
}

void OutputTranslator::operand(uint8_t byte) {
  const int index = operand_index_++;
  if (command_ == 0x08 && index == 1) column_ = clamp_column(byte - 1);  // ^V^H row, column
  if (command_ == kCtrlY && index == 1) column_ = (column_ + byte) % kColumns;
  if (--operands_ <= 0) state_ = State::kText;
}

}  // namespace host
