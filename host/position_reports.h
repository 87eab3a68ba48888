// Position reports: the terminal's answers to a cursor-position request
// (ESC [ 6 n), taken out of the caller's input.
//
// A report is ESC [ row ; column R. The filter keeps the bytes of what may
// become one between reads (answers arrive split like any input); as soon
// as a byte shows it is something else (the caller pressed Esc, or a cursor
// key sent ESC [ A), the kept bytes go on as keys, in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

class PositionReportFilter {
 public:
  struct Report {
    uint16_t row;
    uint16_t column;
  };

  // Appends the input bytes that are not part of a report to *keys; each
  // report found is stored in *last and counted in *found.
  void filter(const uint8_t* bytes, size_t size, std::string* keys, Report* last, uint32_t* found);
  // Gives up on a report in progress: its bytes go to *keys.
  void release(std::string* keys);
  bool holding() const { return held_length_ > 0; }

 private:
  // Takes the next byte of a report in progress; false when the byte shows
  // it is none.
  bool step(uint8_t byte, Report* last, uint32_t* found);

  // ESC [ up to five digits ; up to five digits R.
  static constexpr size_t kLongest = 14;
  uint8_t held_[kLongest] = {};
  size_t held_length_ = 0;
  uint32_t row_ = 0;
  uint32_t column_ = 0;
  bool after_semicolon_ = false;
};

}  // namespace host
