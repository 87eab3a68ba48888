// Reading kept output ahead of drawing it (kept_reader.h): a tokenizer in
// the emulator's dialect cuts the bytes, and the handlers below do to the
// carried state what the emulator's handlers (emulator.cpp, emulator_ansi.h,
// emulator_avatar.cpp) do to the real one, and nothing else.

#include "door/term/kept_reader.h"

#include <array>
#include <cstring>

#include "door/term/emulator_ansi.h"
#include "door/term/emulator_internal.h"
#include "host/control_chars.h"

namespace kestrix::emulator {
namespace {

constexpr uint8_t kBlinkBit = 0x80;

// The sequences that change what a clear carries or clear themselves.
constexpr std::array<bool, 256> make_read_finals() {
  std::array<bool, 256> finals{};
  for (const char final : {'m', 'J', 's', 'u'}) finals[static_cast<uint8_t>(final)] = true;
  return finals;
}
constexpr std::array<bool, 256> kReadFinals = make_read_finals();

// The bytes a text run stops at: the dialect's, and the form feed, which
// the run goes on past.
constexpr std::array<bool, 256> make_text_marks() {
  std::array<bool, 256> marks{};
  for (int byte = 0; byte < 256; ++byte) marks[byte] = kRawDialect.ends_text(static_cast<uint8_t>(byte));
  marks[host::kFormFeed] = true;
  return marks;
}
constexpr std::array<bool, 256> kTextMarks = make_text_marks();

}  // namespace

constexpr host::AnsiAvatarTokenizer::Callbacks KeptReader::kCallbacks = {
    .dialect = &kRawDialect,
    .text = &KeptReader::on_text,
    .passed = &KeptReader::on_passed,
    .sequence = &KeptReader::on_sequence,
    .acted_on = &kReadFinals,
    .avatar = &KeptReader::on_avatar,
    .rip_line_end = &KeptReader::on_rip_line_end,
    .text_may_nest = false,
};

void KeptReader::start(const Carried& carried) {
  tokenizer_ = {};
  now_ = carried;
  saved_ = {};
  last_save_end_ = 0;
  anchor_valid_ = false;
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

// Flattened: the tokenizer and the handlers become one loop.
[[gnu::flatten]] KeptReader::Found KeptReader::read(const uint8_t* bytes, size_t length, size_t offset) {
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

// Text is drawn as it is but for the form feed, which clears; of several
// in a run only the last counts.
size_t KeptReader::on_text(void* reader, const uint8_t* bytes, size_t length) {
  const uint8_t* form_feed = bytes[0] == host::kFormFeed ? bytes : nullptr;  // the first byte is taken anyway
  size_t taken = 1;
  for (; taken < length; ++taken) {
    if (!kTextMarks[bytes[taken]]) continue;
    if (bytes[taken] != host::kFormFeed) break;  // a byte that begins a token
    form_feed = bytes + taken;
  }
  if (form_feed != nullptr) {
    auto* self = static_cast<KeptReader*>(reader);
    self->now_.insert_mode = false;
    self->set_attribute(self->now_.clear_attribute);
    self->cleared(self->offset_ + static_cast<size_t>(form_feed + 1 - self->base_));
  }
  return taken;
}

void KeptReader::on_passed(void* reader, const uint8_t* bytes, size_t length) {
  auto* self = static_cast<KeptReader*>(reader);
  self->passed_end_ = self->offset_ + static_cast<size_t>(bytes + length - self->base_);
}

void KeptReader::on_sequence(void* reader, const host::ControlSequence& sequence) {
  auto* self = static_cast<KeptReader*>(reader);
  int marked[host::ControlSequence::kKept];
  const ansi::Parameters p = parameters_of(sequence, marked);
  switch (sequence.final_byte) {
    case 'm': {
      uint8_t attribute = self->now_.attribute;
      bool applied = false;
      for (int i = 0; i < p.count; ++i) applied |= ansi::apply_rendition(p.values[i], &attribute);
      if (applied) self->set_attribute(attribute);
      return;
    }
    case 'J':
      if (p.count > 0 && p.values[0] == 2) self->cleared(self->passed_end_);
      return;
    case 's':
      self->cursor_saved(self->passed_end_);
      return;
    case 'u':
      self->cursor_restored();
      return;
    default:
      return;
  }
}

void KeptReader::on_rip_line_end(void*) {}

void KeptReader::on_avatar(void* reader, const host::AvatarCommand& command) {
  auto* self = static_cast<KeptReader*>(reader);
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
