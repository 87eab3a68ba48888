// Line reading and value taking for the text drop-file readers.
//
// The text formats are read line by line, each line fully: a line longer
// than the room it is read into is cut there and the rest of it, through
// its line feed, is skipped, so a long name never moves the lines after it
// (which the write-back would then put in the wrong places). Fields never
// keep a line feed, so writing one back never adds a line.
//
// A reader is a table of line rules, one per line of the file in order:
// which saved-line slot keeps the line (if any) and what the line sets in
// the control block.
//
// Offers:
//   read_whole_line, keep_in_slot, number16, number32, minutes_left_from,
//   minutes_left_from_seconds, clamp_minutes_left, take_caller_record, strip_line_feed,
//   take_text, take_name, upper_case, begins_with_upper, port_from_com_line,
//   LineRule, RulesEnd, read_lines,
//   start_reading, lines_read, refuse_line, refusal, take_node
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "host/stream.h"

namespace kestrix::dropfile_lines {

// The scratch line: at most 254 characters, line feed included.
constexpr size_t kScratchSize = 256;
constexpr size_t kScratchLimit = 255;
// A saved-line slot keeps at most 79 characters, line feed included.
constexpr size_t kSlotLimit = 80;

// Reads the next line into `buffer` (at most size - 1 bytes, size > 1, as
// the run time's line read stores them), skipping the rest of a longer
// line and any NUL byte. False at the end of the file, with the buffer
// empty, so no byte of an earlier line is ever taken again.
bool read_whole_line(host::Stream& file, char* buffer, size_t size);

// Where a reader stopped, for the message that names a damaged file's
// line: the lines read since start_reading(), and whether the last read
// found the end of the file instead of a line.
struct LinesRead {
  int count = 0;
  bool ended = false;
};
void start_reading();
LinesRead lines_read();
// For a reader that looked ahead: the file holds only `lines` lines, or
// the count starts again after going back to its start.
void file_ends_after(int lines);

// A value the door cannot keep (a node past 65535): the reader goes on,
// and the drop-file step refuses the file with this reason. Empty when
// there is none since start_reading().
void refuse_line(int line, const char* reason);
const char* refusal();

// The node on line `line`, kept whole or refused: node_number holds 16
// bits, and a node cut to them would take another node's place (its
// console socket, its DORINFO file).
void take_node(const char* text, int line);

// Keeps `line` in saved-line slot `slot` exactly as read when it fits;
// a longer line keeps its first 78 characters and a line feed, so that the
// write-back still ends it.
void keep_in_slot(int slot, const char* line);

// The run time's decimal conversion: leading blanks skipped, an optional
// sign, digits up to the first non-digit, 0 if none. number16 is the value
// as a signed 16-bit number; number32 keeps all 32 bits.
int16_t number16(const char* text);
uint32_t number32(const char* text);

// A number written as nothing but decimal digits (a minus sign first when
// `low` is negative) within [low, high]; false for anything else, blanks
// included. For the formats that refuse what they cannot use.
bool exact_number(std::string_view text, long low, long high, long* value);

// Minutes left as the control block holds them: the number (of minutes, or
// of seconds divided by 60) clamped to 0..32767, so that "unlimited" time
// (65535, 99999) stays a long time instead of wrapping negative.
constexpr int16_t kMostMinutesLeft = 32767;
int16_t minutes_left_from(const char* text);
int16_t minutes_left_from_seconds(const char* text);
int16_t clamp_minutes_left(int64_t minutes);

// A caller's record number, kept whole (record 99,999 stays 99,999).
// Whether the file carries one is its form's (dropfile_formats.h).
void take_caller_record(char* text);

// Removes one trailing line feed.
void strip_line_feed(char* text);
// The field becomes the first `count` characters of the line (never more
// than the field holds), without a trailing line feed.
void take_text(char* field, size_t field_size, const char* line, size_t count);
// The same, then proper-cased.
void take_name(char* field, size_t field_size, const char* line, size_t count);

template <size_t N>
void take_text(char (&field)[N], const char* line, size_t count = N - 1) {
  take_text(field, N, line, count);
}
template <size_t N>
void take_name(char (&field)[N], const char* line, size_t count = N - 1) {
  take_name(field, N, line, count);
}

void upper_case(char* text);
// Whether the line, upper-cased, begins with `letter` (an upper-case one).
bool begins_with_upper(const char* line, char letter);

// The port of a line such as "COM2": the fourth character minus the digit
// 1 (COM1 is 0, COM0 is 0xFF). A line too short to have a fourth character
// ("0", "1") holds the COM number itself.
int8_t port_from_com_line(const char* line);

constexpr int8_t kNoSlot = -1;

// One line of a format: the slot that keeps it (kNoSlot: none) and what it
// sets; `apply` may be null and receives the whole line as read (the
// scratch, which it may change).
struct LineRule {
  int8_t slot;
  void (*apply)(char* line);
};

enum class RulesEnd : uint8_t {
  kRequired,   // a missing line makes the reader fail
  kUnchecked,  // a missing line is read as empty and reading goes on
  kOptional,   // a missing line ends the reader with success
};

enum class RulesResult : uint8_t { kAllRead, kMissing, kEnded };

RulesResult read_lines(host::Stream& file, std::span<const LineRule> rules, RulesEnd at_end);

}  // namespace kestrix::dropfile_lines
