/*
 * Keeps the mode, the cursors and both text segments in plain members; the setters here change
 * them and then call touched(), which notifies the console. The shown_ readers run catch_up()
 * before they look at mode_, because the door's pending work may still change it.
 */
#include "host/video.h"

#include <cstring>

#include "host/console.h"
#include "host/host.h"

namespace host {
namespace {

void blank(uint8_t* memory) {
  for (int i = 0; i < kSegmentBytes; i += 2) {
    memory[i] = ' ';
    memory[i + 1] = 0x07;
  }
}

}  // namespace

PcVideo::PcVideo() {
  blank(colour_);
  blank(mono_);
}

void PcVideo::set_mode(uint8_t mode) {
  // Bit 7 asks the BIOS to keep the memory; the mode is the low 7 bits.
  const uint8_t kept = mode & 0x80;
  mode_.mode = mode & 0x7F;
  mode_.columns = (mode_.mode == 0 || mode_.mode == 1) ? 40 : 80;
  mode_.page = 0;
  for (auto& cursor : cursor_) cursor = CursorState{};
  shape_start_ = mode_.mode == 7 ? 11 : 6;
  shape_end_ = mode_.mode == 7 ? 12 : 7;
  if (!kept) {
    blank(colour_);
    blank(mono_);
  }
  touched();
}

CursorState PcVideo::get_cursor(uint8_t page) {
  // One shape serves all pages, so it replaces the lines in this copy.
  CursorState state = cursor_[page % kPages];
  state.start_line = shape_start_;
  state.end_line = shape_end_;
  return state;
}

void PcVideo::set_cursor_position(uint8_t page, uint8_t row, uint8_t column) {
  cursor_[page % kPages].row = row;
  cursor_[page % kPages].column = column;
  touched();
}

void PcVideo::set_cursor_shape(uint8_t start_line, uint8_t end_line) {
  shape_start_ = start_line;
  shape_end_ = end_line;
  touched();
}

void PcVideo::set_active_page(uint8_t page) {
  mode_.page = page % kPages;
  touched();
}

uint8_t* PcVideo::memory(uint16_t segment) {
  if (segment == kColourSegment) return colour_;
  if (segment == kMonoSegment) return mono_;
  return nullptr;
}

const uint8_t* PcVideo::shown_page() {
  catch_up();
  if (mode_.mode == 7) return mono_;
  // Pages are packed without gaps: page 1 starts at byte 4000, and eight take 32000 of the 32768
  // bytes.
  return colour_ + (mode_.page % kPages) * kPageBytes;
}

CursorState PcVideo::shown_cursor() {
  catch_up();
  return get_cursor(mode_.page);
}

void PcVideo::touched() { console().video_touched(); }

}  // namespace host
