// Video: the BIOS video service (INT 10h) and the text page memory.
//
// The memory is what a PC has at segments B800h (colour) and B000h
// (monochrome): cells of a character byte and an attribute byte, 80 columns
// by 25 rows, 4000 bytes a page, pages one after another. Whoever writes
// cells straight into the memory calls touched() afterwards, so that the
// console can repaint; the console paints the active page (or the
// monochrome page in mode 7) and the cursor.
//
// While nobody sees the page (Console::screen_seen), the door may run
// behind: it keeps what it would draw and draws it when someone reads. It
// names its catch-up once with set_catch_up(), and shown_page() and
// shown_cursor(), the readers' way to the page (consoles, attached
// consoles, the page dump), call it before they answer. Whoever reads
// memory() directly is the door itself, which catches up on its own.
#pragma once

#include <cstdint>

namespace host {

constexpr uint16_t kColourSegment = 0xB800;
constexpr uint16_t kMonoSegment = 0xB000;
constexpr int kPageBytes = 4000;
constexpr int kSegmentBytes = 0x8000;
constexpr uint8_t kCursorHiddenBit = 0x20;  // bit 5 of the shape's start line

struct VideoMode {
  uint8_t mode = 3;     // AL of function 0Fh
  uint8_t columns = 80; // AH
  uint8_t page = 0;     // BH
};

struct CursorState {
  uint8_t row = 0;           // DH
  uint8_t column = 0;        // DL
  uint8_t start_line = 6;    // CH; bit 5 set hides the cursor
  uint8_t end_line = 7;      // CL
};

class Video {
 public:
  virtual ~Video() = default;
  virtual VideoMode get_mode() = 0;                       // 0Fh
  virtual void set_mode(uint8_t mode) = 0;                // 00h: clears the pages
  virtual CursorState get_cursor(uint8_t page) = 0;       // 03h
  virtual void set_cursor_position(uint8_t page, uint8_t row, uint8_t column) = 0;  // 02h
  virtual void set_cursor_shape(uint8_t start_line, uint8_t end_line) = 0;          // 01h
  virtual void set_active_page(uint8_t page) = 0;         // 05h
  // The memory of a video segment, kSegmentBytes long; null for a segment
  // that holds no video memory.
  virtual uint8_t* memory(uint16_t segment) = 0;
  // Cells changed behind the service's back.
  virtual void touched() = 0;
  // What the console shows: the active page of the current mode, and its
  // cursor, brought up to date first.
  virtual const uint8_t* shown_page() = 0;
  virtual CursorState shown_cursor() = 0;

  // The door's catch-up (null for none); it must do nothing when the page
  // is up to date, and must not itself read the shown page.
  void set_catch_up(void (*catch_up)()) { catch_up_ = catch_up; }

 protected:
  void catch_up() {
    if (catch_up_ != nullptr) catch_up_();
  }

 private:
  void (*catch_up_)() = nullptr;
};

// The PC's video state in memory; touched() tells the console.
class PcVideo : public Video {
 public:
  PcVideo();
  VideoMode get_mode() override { return mode_; }
  void set_mode(uint8_t mode) override;
  CursorState get_cursor(uint8_t page) override;
  void set_cursor_position(uint8_t page, uint8_t row, uint8_t column) override;
  void set_cursor_shape(uint8_t start_line, uint8_t end_line) override;
  void set_active_page(uint8_t page) override;
  uint8_t* memory(uint16_t segment) override;
  void touched() override;
  const uint8_t* shown_page() override;
  CursorState shown_cursor() override;

 private:
  static constexpr int kPages = 8;
  VideoMode mode_;
  CursorState cursor_[kPages];
  uint8_t shape_start_ = 6;
  uint8_t shape_end_ = 7;
  uint8_t colour_[kSegmentBytes];
  uint8_t mono_[kSegmentBytes];
};

}  // namespace host
