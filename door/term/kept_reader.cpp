// Reading kept output ahead of drawing it (kept_reader.h): the tokenizer
// cuts the bytes, and the handlers below do to the carried state what the
// emulator's handlers (emulator_ansi.h, emulator_avatar.cpp) do to the
// real one, and nothing else.

#include "door/term/kept_reader.h"

#include <array>

#include "door/term/emulator_ansi.h"
#include "door/term/emulator_internal.h"
#include "host/control_chars.h"

namespace kestrix::emulator {
namespace {

constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kParameterChars = 3;  // the emulator's longest parameter
constexpr uint8_t kParameterMax = 10;   // and the most of them

// No sequence reaches the sequence callback: the reader reads each one's
// bytes itself, as the emulator reads them.
constexpr std::array<bool, 256> kNoneActedOn{};

bool digit(char c) { return c >= '0' && c <= '9'; }

// A parameter's value as the emulator works it out: -1 when empty, -2 for
// "?9", else the leading digits.
int16_t parameter_value(const char* text, size_t length) {
  if (length == 0) return kEmptyParameter;
  if (length == 2 && text[0] == '?' && text[1] == '9') return kQueryNineParameter;
  int16_t value = 0;
  for (size_t i = 0; i < length && digit(text[i]); ++i) value = static_cast<int16_t>(value * 10 + (text[i] - '0'));
  return value;
}

struct Parameters {
  int16_t values[kParameterMax];
  uint8_t count;
};

// The parameter text between "[" and the final as the emulator reads it;
// false where it reads it otherwise than the tokenizer (which takes every
// byte from 0x20 to 0x3F as part of the sequence).
bool read_parameters(const char* text, size_t length, Parameters* out) {
  out->count = 0;
  size_t field = 0;
  for (size_t i = 0; i <= length; ++i) {
    const bool end = i == length;
    if (!end && text[i] != ';') {
      if (!digit(text[i]) && text[i] != '?') return false;
      if (i - field >= kParameterChars) return false;  // the emulator drops it
      continue;
    }
    const size_t field_length = i - field;
    if (!end) {
      if (out->count >= kParameterMax) return false;  // dropped as well
      out->values[out->count++] = parameter_value(text + field, field_length);
    } else if (field_length > 0 && out->count < kParameterMax) {
      out->values[out->count++] = parameter_value(text + field, field_length);
    }
    field = i + 1;
  }
  return true;
}

}  // namespace

constexpr host::AnsiAvatarTokenizer::Callbacks KeptReader::kCallbacks = {
    .dialect = &host::kStandardDialect,
    .text = &KeptReader::on_text,
    .passed = &KeptReader::on_passed,
    .sequence = &KeptReader::on_sequence,
    .acted_on = &kNoneActedOn,
    .avatar = &KeptReader::on_avatar,
    .rip_line_end = &KeptReader::on_rip_line_end,
};

void KeptReader::start(const Carried& carried) {
  tokenizer_ = {};
  now_ = carried;
  saved_ = {};
  last_save_end_ = 0;
  anchor_valid_ = false;
  lost_ = false;
  token_ = Token::kNone;
}

void KeptReader::restart() {
  const State initial = initial_state();
  Carried carried = now_;
  carried.insert_mode = initial.insert_mode;
  carried.clear_attribute = initial.clear_attribute;
  carried.saved_column = initial.saved_column;
  carried.saved_row = initial.saved_row;
  start(carried);
}

KeptReader::Found KeptReader::read(const uint8_t* bytes, size_t length, size_t offset) {
  base_ = bytes;
  offset_ = offset;
  found_ = {};
  tokenizer_.feed<kCallbacks>(bytes, length, this);
  return found_;
}

void KeptReader::forgot(size_t cut) {
  if (saved_.kind == SavedCursor::Kind::kPrefix) {
    if (saved_.from < cut) {
      saved_.kind = SavedCursor::Kind::kHeld;  // the prefix the clear named
    } else {
      saved_.from -= cut;
      saved_.to -= cut;
    }
  }
  anchor_ = anchor_ > cut ? anchor_ - cut : 0;
  last_save_end_ = last_save_end_ > cut ? last_save_end_ - cut : 0;
}

void KeptReader::drew(size_t cut, const Carried& real) {
  bool now_real = false;
  switch (saved_.kind) {
    case SavedCursor::Kind::kKnown:
      break;
    case SavedCursor::Kind::kHeld:  // drawn with the clear it belongs to
      now_real = true;
      break;
    case SavedCursor::Kind::kPrefix:
      if (saved_.to <= cut) {
        now_real = true;
      } else if (saved_.from < cut) {
        saved_.kind = SavedCursor::Kind::kLost;
      } else {
        saved_.from -= cut;
        saved_.to -= cut;
      }
      break;
    case SavedCursor::Kind::kLost:
      now_real = last_save_end_ <= cut;
      break;
  }
  if (now_real) {
    saved_.kind = SavedCursor::Kind::kKnown;
    now_.saved_column = real.saved_column;
    now_.saved_row = real.saved_row;
  }
  if (anchor_ < cut) anchor_valid_ = false;
  anchor_ = anchor_ > cut ? anchor_ - cut : 0;
  last_save_end_ = last_save_end_ > cut ? last_save_end_ - cut : 0;
}

size_t KeptReader::on_text(void* reader, const uint8_t* bytes, size_t length) {
  const host::Dialect& dialect = host::kStandardDialect;
  if (dialect.ends_text(bytes[0])) {
    auto* self = static_cast<KeptReader*>(reader);
    if (bytes[0] == host::kFormFeed) {
      self->now_.insert_mode = false;
      self->set_attribute(self->now_.clear_attribute);
      self->cleared(self->offset_ + static_cast<size_t>(bytes + 1 - self->base_));
    }
    return 1;
  }
  size_t taken = 1;
  while (taken < length && !dialect.ends_text(bytes[taken])) ++taken;
  return taken;
}

void KeptReader::on_passed(void* reader, const uint8_t* bytes, size_t length) {
  auto* self = static_cast<KeptReader*>(reader);
  for (size_t i = 0; i < length; ++i) {
    self->passed_byte(bytes[i], self->offset_ + static_cast<size_t>(bytes + i + 1 - self->base_));
  }
}

void KeptReader::on_sequence(void*, const host::ControlSequence&) {}
void KeptReader::on_rip_line_end(void*) {}

void KeptReader::passed_byte(uint8_t byte, size_t after) {
  switch (token_) {
    case Token::kNone:
      if (byte == host::kEscape) token_ = Token::kEscape;
      if (byte == host::kCtrlV || byte == host::kCtrlY) token_ = Token::kCommand;
      return;
    case Token::kEscape:
      token_ = byte == '[' ? Token::kSequence : Token::kNone;
      parameters_length_ = 0;
      return;
    case Token::kSequence:
      if (byte >= 0x20 && byte <= 0x3F) {
        if (parameters_length_ == sizeof parameters_) {
          lost_ = true;
        } else {
          parameters_[parameters_length_++] = static_cast<char>(byte);
        }
        return;
      }
      token_ = Token::kNone;
      end_sequence(byte, after);
      return;
    case Token::kCommand:
      return;  // operands; the command comes whole to on_avatar
  }
}

void KeptReader::end_sequence(uint8_t final_byte, size_t after) {
  Parameters parameters;
  if (lost_ || !read_parameters(parameters_, parameters_length_, &parameters)) {
    lost_ = true;
    return;
  }
  switch (final_byte) {
    case 'm': {
      uint8_t attribute = now_.attribute;
      bool applied = false;
      for (uint8_t i = 0; i < parameters.count; ++i) applied |= ansi::apply_rendition(parameters.values[i], &attribute);
      if (applied) set_attribute(attribute);
      return;
    }
    case 'J':
      if (parameters.count > 0 && parameters.values[0] == 2) cleared(after);
      return;
    case 's':
      cursor_saved(after);
      return;
    case 'u':
      cursor_restored();
      return;
    default:
      return;
  }
}

void KeptReader::on_avatar(void* reader, const host::AvatarCommand& command) {
  auto* self = static_cast<KeptReader*>(reader);
  self->token_ = Token::kNone;
  Carried& now = self->now_;
  if (command.introducer == host::kCtrlY) {
    now.insert_mode = false;
    return;
  }
  if (command.command >= host::kAvatarSetAttribute && command.command <= host::kAvatarMoveCursor) {
    now.insert_mode = false;
  }
  switch (command.command) {
    case host::kAvatarSetAttribute:
      self->set_attribute(command.operands[0]);
      return;
    case host::kAvatarBlinkOn:
      self->set_attribute(static_cast<uint8_t>(now.attribute | kBlinkBit));
      return;
    case host::kAvatarInsertOn:
      now.insert_mode = true;
      return;
    case host::kAvatarClearArea:
    case host::kAvatarFillArea:
      self->set_attribute(static_cast<uint8_t>(command.operands[0] & ~kBlinkBit));
      return;
    default:
      return;
  }
}

void KeptReader::set_attribute(uint8_t attribute) {
  now_.attribute = attribute;
  found_.attribute_set = true;
}

void KeptReader::cleared(size_t after) {
  found_.clear = true;
  found_.after_clear = after;
  found_.at_clear = now_;
  found_.saved = saved_;
  anchor_valid_ = true;
  anchor_ = after;
  anchor_state_ = now_;
  anchor_saved_known_ = saved_.kind == SavedCursor::Kind::kKnown;
  saved_since_anchor_ = false;
  restored_from_before_ = false;
}

// The cursor's place now is known from the bytes since the last clear,
// unless one of them restored a saved cursor that only older bytes tell.
void KeptReader::cursor_saved(size_t after) {
  last_save_end_ = after;
  saved_since_anchor_ = true;
  if (anchor_valid_ && !restored_from_before_) {
    saved_ = {SavedCursor::Kind::kPrefix, anchor_, after, anchor_state_};
  } else {
    saved_ = {SavedCursor::Kind::kLost, 0, 0, {}};
  }
}

void KeptReader::cursor_restored() {
  if (!saved_since_anchor_ && !anchor_saved_known_) restored_from_before_ = true;
}

}  // namespace kestrix::emulator
