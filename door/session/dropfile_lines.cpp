// Line reading and value taking for the text drop-file readers (see
// dropfile_lines.h).
#include "door/session/dropfile_lines.h"

#include <cstdio>
#include <cstring>

#include "door/base/library_state.h"
#include "door/term/output.h"
#include "door/util/kx_assert.h"
#include "door/util/util.h"
#include "kestrix/control.h"

namespace kestrix::dropfile_lines {

namespace {

// Every read_whole_line call updates this one record, so a reader needs no counter of its own and
// describe_damage can still name the line after the reader has returned.
LinesRead reading;
char refused[160];

}  // namespace

void start_reading() {
  reading = LinesRead{};
  refused[0] = '\0';
}

LinesRead lines_read() { return reading; }

// A positive count makes describe_damage report that the file ends after that line. Zero gives the
// state of a fresh start, but a refusal already noted stays.
void file_ends_after(int lines) { reading = LinesRead{lines, lines > 0}; }

void refuse_line(int line, const char* reason) {
  // The first reason wins, so the message names the earliest refused line even though the reader
  // goes on to later ones.
  if (refused[0] == '\0') std::snprintf(refused, sizeof refused, "line %d %s", line, reason);
}

const char* refusal() { return refused; }

void take_node(const char* text, int line) {
  const uint32_t node = number32(text);
  if (node > 0xFFFF) {
    char reason[96];
    // number32 turns "-1" into 4294967295, which the range test refuses; the signed cast prints it
    // as -1 again, as the file has it.
    std::snprintf(reason, sizeof reason, "gives node %ld, and the door keeps nodes 1 to 65535",
                  static_cast<long>(static_cast<int32_t>(node)));
    refuse_line(line, reason);
    return;
  }
  kx_control.node_number = static_cast<uint16_t>(node);
}

bool read_whole_line(host::Stream& file, char* buffer, size_t size) {
  KX_ASSERT("dropfile", size > 1);
  // Tells a blank or NUL-only line, which still counts as a line, from the end of the file. A last
  // line without a line feed counts too.
  bool any = false;
  size_t stored = 0;
  for (int c = file.get_char(); c >= 0; c = file.get_char()) {
    any = true;
    // A NUL would end the line early as text and hide its line feed, so
    // that the write-back joined it to the next line: it is left out.
    if (c == '\0') continue;
    // One byte stays free for the terminator. A full buffer stores nothing more, but the loop
    // reads on to the line feed, so a cut line reaches the caller without one.
    if (stored + 1 < size) buffer[stored++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[stored] = '\0';
  if (any) ++reading.count;
  reading.ended = !any;
  return any;
}

void keep_in_slot(int slot, const char* line) {
  KX_ASSERT("dropfile", saved_lines != nullptr);
  KX_ASSERT("dropfile", slot >= 0 && static_cast<size_t>(slot) < kSavedLineCount);
  char* kept = saved_lines[slot];
  const size_t room = kSlotLimit - 1;
  const size_t length = std::strlen(line);
  if (length <= room) {
    std::memcpy(kept, line, length + 1);
    return;
  }
  // With room at 79, an 80-character line keeps characters 0 to 77, gets its line feed at 78 and
  // the terminator at 79.
  std::memcpy(kept, line, room - 1);
  kept[room - 1] = '\n';
  kept[room] = '\0';
}

uint32_t number32(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  uint32_t value = 0;  // wraps like the run time's conversion on overflow
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + static_cast<uint32_t>(*text - '0');
  // Unsigned negation is defined for every value: "-1" gives 0xFFFFFFFF, which number16 then reads
  // as -1.
  return negative ? 0u - value : value;
}

namespace {

// The run time's conversion without the wrap: a sign and as many digits as
// there are, saturating far beyond any count a drop file holds.
int64_t wide_number(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    // The test comes before the multiplication, so the value stays below ten times 2^40 and cannot
    // overflow; further digits are passed over.
    if (value < (int64_t{1} << 40)) value = value * 10 + (*text - '0');
  }
  return negative ? -value : value;
}

}  // namespace

bool exact_number(std::string_view text, long low, long high, long* value) {
  // When `low` is not negative the minus sign stays in the text and fails the digit test below.
  const bool negative = !text.empty() && text[0] == '-' && low < 0;
  if (negative) text.remove_prefix(1);
  // Nine digits reach at most 999999999, which fits a 32-bit long. A lone minus sign is empty by
  // now and fails too.
  if (text.empty() || text.size() > 9) return false;
  long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (negative) n = -n;
  if (n < low || n > high) return false;
  if (value != nullptr) *value = n;
  return true;
}

int16_t clamp_minutes_left(int64_t minutes) {
  if (minutes < 0) return 0;
  return minutes > kMostMinutesLeft ? kMostMinutesLeft : static_cast<int16_t>(minutes);
}

int16_t minutes_left_from(const char* text) { return clamp_minutes_left(wide_number(text)); }

// Dividing before the clamp matters: 99999 seconds give 1666 minutes, while clamping first would
// give 546.
int16_t minutes_left_from_seconds(const char* text) { return clamp_minutes_left(wide_number(text) / 60); }

void take_caller_record(char* text) {
  kx_control.caller_record = number32(text);
}

// Keeps the low 16 bits: "40000" becomes -25536, and a caller that casts back to uint16_t has
// 40000 again.
int16_t number16(const char* text) { return static_cast<int16_t>(static_cast<uint16_t>(number32(text))); }

void strip_line_feed(char* text) {
  const size_t length = std::strlen(text);
  if (length > 0 && text[length - 1] == '\n') text[length - 1] = '\0';
}

void take_text(char* field, size_t field_size, const char* line, size_t count) {
  KX_ASSERT("dropfile", field_size > 0);
  if (count > field_size - 1) count = field_size - 1;
  const size_t length = strnlen(line, count);
  std::memcpy(field, line, length);
  field[length] = '\0';
  // A line shorter than `count` brings its line feed along, so it is removed from the copy and
  // `line` stays as read.
  strip_line_feed(field);
}

void take_name(char* field, size_t field_size, const char* line, size_t count) {
  take_text(field, field_size, line, count);
  kx_capitalise_name(field);
}

void upper_case(char* text) {
  for (; *text != '\0'; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

bool begins_with_upper(const char* line, char letter) {
  const char first = (line[0] >= 'a' && line[0] <= 'z') ? static_cast<char>(line[0] - 'a' + 'A') : line[0];
  return first == letter;
}

int8_t port_from_com_line(const char* line) {
  size_t length = std::strlen(line);
  // Without this, a three-character line and its line feed would pass as four characters, and the
  // line feed would be taken for the port digit.
  if (length > 0 && line[length - 1] == '\n') --length;
  if (length >= 4) return static_cast<int8_t>(line[3] - '1');
  return static_cast<int8_t>(number16(line) - 1);
}

RulesResult read_lines(host::Stream& file, std::span<const LineRule> rules, RulesEnd at_end) {
  char line[kScratchSize];
  for (const LineRule& rule : rules) {
    // At the end of the file the buffer is an empty string, so under kUnchecked the remaining
    // rules still run, with empty text and numbers of 0.
    if (!read_whole_line(file, line, kScratchLimit)) {
      if (at_end == RulesEnd::kRequired) return RulesResult::kMissing;
      if (at_end == RulesEnd::kOptional) return RulesResult::kEnded;
    }
    // The slot is filled before `apply` runs, because `apply` may change the scratch line and the
    // slot must hold it as read.
    if (rule.slot != kNoSlot) keep_in_slot(rule.slot, line);
    if (rule.apply != nullptr) rule.apply(line);
  }
  return RulesResult::kAllRead;
}

}  // namespace kestrix::dropfile_lines
