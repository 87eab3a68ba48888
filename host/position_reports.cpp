/*
 * Runs each input byte through a small state machine: it extends a kept prefix, completes a report
 * or goes on as a key. held_length_ is the state, zero meaning that nothing is kept. Since the
 * prefix and the numbers parsed so far are members, a sequence can span calls to filter().
 */
#include "host/position_reports.h"

#include "host/control_chars.h"

namespace host {
namespace {

constexpr uint32_t kLargest = 99999;

bool digit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

uint16_t clamp16(uint32_t value) { return static_cast<uint16_t>(value > 0xFFFF ? 0xFFFF : value); }

}  // namespace

void PositionReportFilter::filter(const uint8_t* bytes, size_t size, std::string* keys, Report* last,
                                  uint32_t* found) {
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = bytes[i];
    if (held_length_ > 0) {
      if (step(byte, last, found)) continue;
      // Not a report: what was kept is the caller's, and this byte may
      // start the next one.
      release(keys);
    }
    if (byte == kEscape) {
      held_[held_length_++] = byte;
      row_ = column_ = 0;
      after_semicolon_ = false;
    } else {
      keys->push_back(static_cast<char>(byte));
    }
  }
}

bool PositionReportFilter::step(uint8_t byte, Report* last, uint32_t* found) {
  bool goes_on = false;
  if (held_length_ == 1) {
    goes_on = byte == '[';
  } else if (digit(byte)) {
    uint32_t& value = after_semicolon_ ? column_ : row_;
    // The limit is checked after each digit, so value is at most 99999 here and the product cannot
    // overflow.
    value = value * 10 + (byte - '0');
    goes_on = value <= kLargest;
  } else if (byte == ';') {
    goes_on = !after_semicolon_ && held_length_ > 2;
    after_semicolon_ = true;
  } else if (byte == 'R' && after_semicolon_ && digit(held_[held_length_ - 1])) {
    last->row = clamp16(row_);
    last->column = clamp16(column_);
    ++*found;
    held_length_ = 0;
    return true;
  }
  // Leading zeros do not trip the limit on value, so this length check is what keeps held_ from
  // overrunning.
  if (!goes_on || held_length_ == kLongest) return false;
  held_[held_length_++] = byte;
  return true;
}

void PositionReportFilter::release(std::string* keys) {
  keys->append(reinterpret_cast<const char*>(held_), held_length_);
  held_length_ = 0;
}

}  // namespace host
