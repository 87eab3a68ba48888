// Local screen: set-up over the video modes and DESQview, the window, the
// cursor and its hardware twin.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "door/plat/plat.h"
#include "door/scrn/scrn.h"
#include "host/fake/fake_host.h"
#include "scrn_test_fixture.h"

namespace {

using host::kColourSegment;
using host::kMonoSegment;
using scrn_test::ScreenTest;

// A BIOS whose mode set leaves a mark in video memory after clearing it, so a
// test can tell whether anyone cleared the screen after the mode change.
class MarkingVideo : public host::PcVideo {
 public:
  void set_mode(uint8_t mode) override {
    // The base class goes first because its mode set clears the memory; the marks would be lost in
    // the other order. Both segments are marked, so it doesn't matter which one the new mode
    // displays.
    PcVideo::set_mode(mode);
    if (!marking) return;
    modes_set.push_back(mode);
    std::memset(memory(kColourSegment), '#', host::kSegmentBytes);
    std::memset(memory(kMonoSegment), '#', host::kSegmentBytes);
  }
  // The BIOS reports bit 7 of the mode when the last mode set kept memory.
  host::VideoMode get_mode() override {
    host::VideoMode mode = PcVideo::get_mode();
    // The flag is added to the returned copy only, so the module sees 0x83 while the base class
    // still runs in mode 3.
    mode.mode |= reported_flags;
    return mode;
  }
  // Off at first, so that a test can put the machine in its starting mode without leaving marks or
  // an entry in modes_set.
  bool marking = false;
  uint8_t reported_flags = 0;
  std::vector<uint8_t> modes_set;
};

// The constructor's body runs once fake and video exist, and the destructor's body before they are
// destroyed, so video is installed only while it is alive.
struct MarkingHost {
  MarkingHost() { previous = host::install(host::Services{.video = &video}); }
  ~MarkingHost() { host::install(previous); }
  host::fake::FakeHost fake;
  MarkingVideo video;
  host::Services previous;
};

TEST(ScreenSetup, FindsOrSetsTheTextMode) {
  static const struct {
    const char* name;
    // Bit 7 is split off by the loop: 0x83 becomes mode 0x03 plus the reported flag 0x80.
    uint8_t mode_found;
    uint8_t page;
    uint16_t segment;
    int offset;
    int mode_set;  // -1: the mode is kept
    // True where the found mode is kept: the module itself must then blank the page. Where it sets
    // a mode, the mode set has already cleared memory, and the '#' marks must survive to show that
    // nobody cleared it a second time.
    bool module_clears;
  } cases[] = {
      {"mode 3", 0x03, 0, kColourSegment, 0, -1, true},
      {"mode 2", 0x02, 0, kColourSegment, 0, -1, true},
      {"mode 3 with the keep-memory bit", 0x83, 0, kColourSegment, 0, -1, true},
      {"mode 3 on page 1", 0x03, 1, kColourSegment, 0x0FA0, -1, true},
      {"mode 7", 0x07, 0, kMonoSegment, 0, -1, true},
      {"mode 0x21", 0x21, 0, kMonoSegment, 0, 0x07, false},
      {"mode 1 (40 columns)", 0x01, 0, kColourSegment, 0, 0x03, false},
      {"graphics mode 0x13", 0x13, 0, kColourSegment, 0, 0x03, false},
  };
  for (const auto& c : cases) {
    MarkingHost machine;
    machine.video.set_mode(c.mode_found & 0x7F);
    machine.video.reported_flags = c.mode_found & 0x80;
    machine.video.set_active_page(c.page);
    // Old content for the module to clear or keep. It is written after set_mode, which clears
    // memory, and before marking starts.
    std::memset(machine.video.memory(kColourSegment), 'x', host::kSegmentBytes);
    std::memset(machine.video.memory(kMonoSegment), 'x', host::kSegmentBytes);
    machine.video.marking = true;

    phys_setup();

    EXPECT_EQ(phys_buffer, machine.video.memory(c.segment) + c.offset) << c.name;
    EXPECT_EQ(phys_page, c.page) << c.name;
    const std::vector<uint8_t> expected_sets =
        c.mode_set < 0 ? std::vector<uint8_t>{} : std::vector<uint8_t>{static_cast<uint8_t>(c.mode_set)};
    EXPECT_EQ(machine.video.modes_set, expected_sets) << c.name;
    int blanks = 0;
    int marks = 0;
    // One step per cell, 2000 in all. A blank counts only with attribute 7, so a page of spaces in
    // another attribute would not pass as cleared.
    for (int i = 0; i < host::kPageBytes; i += 2) {
      blanks += phys_buffer[i] == ' ' && phys_buffer[i + 1] == 7;
      marks += phys_buffer[i] == '#';
    }
    EXPECT_EQ(blanks, c.module_clears ? 2000 : 0) << c.name;
    EXPECT_EQ(marks, c.module_clears ? 0 : 2000) << c.name;
    // On page 1 the buffer starts 0x0FA0 = 4000 bytes into the segment; the 'x' at offset 0 shows
    // that the clearing did not start at page 0.
    if (c.offset != 0) {
      EXPECT_EQ(machine.video.memory(c.segment)[0], 'x') << c.name << ": page 0 kept";
    }

    // The module keeps its window and cursor 0-based, so the full screen runs from 0, 0 to 79, 24.
    EXPECT_EQ(phys_winleft, 0) << c.name;
    EXPECT_EQ(phys_wintop, 0) << c.name;
    EXPECT_EQ(phys_winright, 79) << c.name;
    EXPECT_EQ(phys_winbottom, 24) << c.name;
    EXPECT_EQ(phys_attribute, 7) << c.name;
    EXPECT_EQ(phys_scrolling, 1) << c.name;
    EXPECT_EQ(phys_tracking, 1) << c.name;
    EXPECT_EQ(phys_column, 0) << c.name;
    EXPECT_EQ(phys_row, 0) << c.name;
    const host::CursorState hardware = machine.video.get_cursor(c.page);
    EXPECT_EQ(hardware.row, 0) << c.name;
    EXPECT_EQ(hardware.column, 0) << c.name;
    EXPECT_EQ(hardware.start_line & host::kCursorHiddenBit, 0) << c.name;
  }
}

TEST(ScreenSetup, DrawsIntoDesqviewsBufferWhenItAnswers) {
  static const struct {
    const char* name;
    uint8_t kind;
    uint16_t bx, dx;
    uint16_t segment;
    // Whether the buffer call must show up in the fake's list: the two DESQview answers that are
    // no use still count as asked, while the other kinds must not be asked at all, even though the
    // fake has an answer ready.
    bool asked;
  } cases[] = {
      {"DESQview answering 1950h", kestrix::kMultitaskerDesqview, 0x1950, kMonoSegment, kMonoSegment, true},
      {"DESQview without a buffer", kestrix::kMultitaskerDesqview, 0x0000, kMonoSegment, kColourSegment,
       true},
      {"DESQview naming no memory", kestrix::kMultitaskerDesqview, 0x1950, 0x1234, kColourSegment, true},
      {"no multitasker", kestrix::kMultitaskerNone, 0x1950, kMonoSegment, kColourSegment, false},
      {"Windows", kestrix::kMultitaskerWindows, 0x1950, kMonoSegment, kColourSegment, false},
  };
  for (const auto& c : cases) {
    host::fake::FakeHost fake;
    fake.multitasker.desqview_bx = c.bx;
    fake.multitasker.desqview_dx = c.dx;
    // phys_setup looks at this global, so it has to be set before the call. It outlives the loop's
    // fake host, hence the reset right after.
    kestrix::multitasker_kind = c.kind;
    phys_setup();
    kestrix::multitasker_kind = kestrix::kMultitaskerNone;

    EXPECT_EQ(phys_buffer, fake.video.memory(c.segment)) << c.name;
    const bool asked = std::find(fake.multitasker.calls.begin(), fake.multitasker.calls.end(),
                                 "desqview_video_buffer") != fake.multitasker.calls.end();
    EXPECT_EQ(asked, c.asked) << c.name;
  }
}

using ScreenCursor = ScreenTest;

TEST_F(ScreenCursor, MoveClampsToTheWindowAndMovesTheHardware) {
  static const struct {
    const char* name;
    // Left, top, right and bottom, 1-based, in the order phys_set_window takes them.
    uint8_t window[4];
    uint8_t column, row;
    int expected_column, expected_row;  // 1-based, window-relative
  } cases[] = {
      {"far past an 80x23 window", {1, 1, 80, 23}, 100, 100, 80, 23},
      {"the last cell", {1, 1, 80, 23}, 80, 23, 80, 23},
      {"one past the last cell", {1, 1, 80, 23}, 81, 24, 80, 23},
      {"zero counts as one", {1, 1, 80, 23}, 0, 0, 1, 1},
      {"inside an offset window", {11, 6, 40, 15}, 3, 4, 3, 4},
      {"past an offset window", {11, 6, 40, 15}, 31, 11, 30, 10},
  };
  for (const auto& c : cases) {
    phys_set_window(c.window[0], c.window[1], c.window[2], c.window[3]);
    phys_move_cursor(c.column, c.row);
    EXPECT_EQ(cursor(), std::make_pair(c.expected_column, c.expected_row)) << c.name;
    const host::CursorState hardware = fake.video.get_cursor(0);
    // Window edge and cursor are both 1-based, so each gives up one: column 3 in a window starting
    // at column 11 is hardware column 10 + 2 = 12.
    EXPECT_EQ(hardware.column, c.window[0] - 1 + c.expected_column - 1) << c.name;
    EXPECT_EQ(hardware.row, c.window[1] - 1 + c.expected_row - 1) << c.name;
  }
}

TEST_F(ScreenCursor, SetWindowPullsTheCursorInside) {
  phys_move_cursor(70, 20);
  // The new window ends at (40, 10), left of and above the cursor. No cursor call follows, so
  // phys_set_window itself must pull in the stored position and move the hardware too.
  phys_set_window(1, 1, 40, 10);
  EXPECT_EQ(cursor(), std::make_pair(40, 10));
  EXPECT_EQ(fake.video.get_cursor(0).column, 39);
  EXPECT_EQ(fake.video.get_cursor(0).row, 9);
}

TEST_F(ScreenCursor, GetInfoGivesSevenOneBasedBytesInOrder) {
  phys_set_window(11, 6, 40, 15);
  phys_set_attribute(0x1E);
  phys_move_cursor(3, 4);
  phys_text_info info{};
  phys_get_info(&info);
  uint8_t bytes[sizeof info];
  // Comparing raw bytes instead of named fields also catches fields that changed places or gained
  // padding, which a caller relying on the layout would notice.
  std::memcpy(bytes, &info, sizeof info);
  const uint8_t expected[] = {11, 6, 40, 15, 0x1E, 3, 4};
  EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof expected));
}

TEST_F(ScreenCursor, HideAndShowChangeOnlyTheShapeBitAndThePosition) {
  fake.video.set_cursor_shape(0xC6, 0x07);  // bits 6 and 7 are not part of the shape
  phys_move_cursor(5, 3);

  phys_show_cursor(0);
  EXPECT_EQ(phys_tracking, 0);
  host::CursorState hardware = fake.video.get_cursor(0);
  // 0xC6 without bits 6 and 7 is 0x06, and the hidden bit 0x20 makes it 0x26.
  EXPECT_EQ(hardware.start_line, 0x26);
  EXPECT_EQ(hardware.end_line, 0x07);
  // Counted from 0, row 25 and column 80 are each one past the screen's last.
  EXPECT_EQ(hardware.row, 25);
  EXPECT_EQ(hardware.column, 80);

  // Hiding again does nothing: neither the shape nor the position changes.
  fake.video.set_cursor_shape(0x06, 0x07);
  // Shape and position are changed behind the module's back, to values a second hide would visibly
  // overwrite.
  fake.video.set_cursor_position(0, 2, 2);
  phys_show_cursor(0);
  hardware = fake.video.get_cursor(0);
  EXPECT_EQ(hardware.start_line, 0x06);
  EXPECT_EQ(hardware.row, 2);
  EXPECT_EQ(hardware.column, 2);

  fake.video.set_cursor_shape(0x26, 0x07);
  phys_show_cursor(1);
  EXPECT_EQ(phys_tracking, 1);
  hardware = fake.video.get_cursor(0);
  EXPECT_EQ(hardware.start_line, 0x06);
  // Showing takes the position from the stored cursor, not from the hardware: (5, 3) counted from
  // 1 is column 4, row 2, although the hardware was left at column 2.
  EXPECT_EQ(hardware.row, 2);
  EXPECT_EQ(hardware.column, 4);
}

TEST_F(ScreenCursor, WritesFollowTheHardwareCursorOnlyWhileTracking) {
  static const struct {
    const char* name;
    uint8_t window[4];
    bool tracking;
    // In the third case the hardware cursor lies outside the window on the near side, yet the
    // character lands in the far corner (40, 15), not at (11, 6).
    uint8_t hardware_row, hardware_column;  // 0-based absolute
    int drawn_column, drawn_row;            // 1-based absolute
  } cases[] = {
      {"tracking", {1, 1, 80, 25}, true, 9, 19, 20, 10},
      {"tracking in an offset window", {11, 6, 40, 15}, true, 9, 19, 20, 10},
      {"tracking, hardware left of and above the window", {11, 6, 40, 15}, true, 0, 0, 40, 15},
      {"not tracking", {1, 1, 80, 25}, false, 9, 19, 1, 1},
  };
  for (const auto& c : cases) {
    phys_setup();
    phys_set_scrolling(0);  // the last cell must not scroll the text away
    phys_show_cursor(c.tracking ? 1 : 0);
    phys_set_window(c.window[0], c.window[1], c.window[2], c.window[3]);
    phys_move_cursor(1, 1);
    // This must follow phys_move_cursor, which moves the hardware as well. Now the two cursors
    // disagree, and the place of the "C" tells which one the write used.
    fake.video.set_cursor_position(0, c.hardware_row, c.hardware_column);

    phys_write_string("C");
    EXPECT_EQ(glyph(c.drawn_column, c.drawn_row), 'C') << c.name;
    const host::CursorState hardware = fake.video.get_cursor(0);
    if (c.tracking) {
      // phys_row and phys_column count from the window's corner, so adding the window's edge gives
      // the absolute hardware position.
      EXPECT_EQ(hardware.row, phys_wintop + phys_row) << c.name;
      EXPECT_EQ(hardware.column, phys_winleft + phys_column) << c.name;
    } else {
      EXPECT_EQ(hardware.row, c.hardware_row) << c.name << ": hardware left alone";
      EXPECT_EQ(hardware.column, c.hardware_column) << c.name << ": hardware left alone";
    }
  }
}

}  // namespace
