// Local text screen (module scrn): the sysop's 80-by-25 text page, drawn
// straight into video memory.
//
// Principles of operation. The page is 25 rows of 80 cells, each cell a
// character byte followed by an attribute byte; row r, column c (0-based,
// absolute) lives at r * 160 + c * 2 from phys_buffer. All drawing happens
// inside the current window; the cursor is kept relative to the window's
// top-left cell. Operations take 1-based, window-relative coordinates, and
// the state below is 0-based. While phys_tracking is 1 the hardware cursor
// is shown and follows the module's cursor, and the writes first take the
// cursor back from the hardware, so that text written by someone else in
// between is followed. Every operation that changes cells tells the video
// service once (touched), never per character, so the console repaints
// lazily.
//
// Who calls what: session start runs phys_setup once; the output primitives,
// the terminal emulator, the status line, display files and the program run
// draw through the rest. Nothing here knows the serial port.
//
// The screen may run behind while nobody sees it: the terminal emulator
// keeps what it would draw (door/term/emulator.h) and draws it only when
// someone reads. The one way to the page and the state below is through
// this module, so the catch-up is one rule here: catch_up_screen() (below)
// first in every operation that reads or draws, and the same function for
// the video service's readers (phys_setup gives it), so that the state
// below and the page are always what eager drawing would have left to
// whoever asks. Nothing outside the screen calls it but the emulator,
// whose own state runs behind with the page.
//
// Preconditions are the callers' duty and are checked with assertions that
// name the module "scrn": the window lies within the screen; rectangle
// corners and destinations lie within the window; formatted text is at most
// 80 characters; a pop-up is at most 80 columns wide and its title at most
// its width minus 2.
//
// Index:
//   state             phys_buffer, phys_page, phys_win*, phys_column, phys_row,
//                     phys_attribute, phys_scrolling, phys_tracking
//   set-up            phys_setup
//   window, cursor    phys_set_window, phys_move_cursor, phys_show_cursor,
//                     phys_set_attribute, phys_set_scrolling, phys_get_info
//   text              phys_write_char, phys_write_string, phys_print_formatted,
//                     phys_clear_window, phys_erase_eol, phys_scroll_up
//   saved rectangles  phys_get_area, phys_put_area, phys_move_area
//   pop-up boxes      phys_open_popup, phys_close_popup
//   bursts            kestrix::scrn::hold_updates, release_updates, UpdatesHeld,
//                     write_text, write_while
//   late drawing      kestrix::scrn::BeepsMuted
#pragma once

#include <cstddef>
#include <cstdint>

#include "door/base/upward.h"
#include "kestrix/scrn.h"

// The screen's state as a caller saves and restores it, all 1-based: the
// window's corners (absolute), the attribute, and the cursor (relative to the
// window). Exactly 7 bytes in this order.
struct phys_text_info {
  uint8_t winleft;
  uint8_t wintop;
  uint8_t winright;
  uint8_t winbottom;
  uint8_t attribute;
  uint8_t column;
  uint8_t row;
};
static_assert(sizeof(phys_text_info) == 7);

// First cell of the page being drawn on (set by phys_setup).
extern uint8_t* phys_buffer;
// Active video page.
extern uint8_t phys_page;
// The window, 0-based absolute, inclusive; 0, 0, 79, 24 after set-up.
extern uint8_t phys_winleft;
extern uint8_t phys_wintop;
extern uint8_t phys_winright;
extern uint8_t phys_winbottom;
// The cursor, 0-based, relative to the window's top-left cell.
extern uint8_t phys_column;
extern uint8_t phys_row;
// Attribute of the cells that output writes; 7 after set-up.
extern uint8_t phys_attribute;
// 1: text that runs past the window's last row scrolls the window.
extern uint8_t phys_scrolling;
// 1: the hardware cursor is shown and kept at the module's cursor.
extern uint8_t phys_tracking;

// Finds or sets an 80-column text mode, the page and phys_buffer, resets the
// state and shows the cursor. Runs once, before anything is drawn.
void phys_setup();

// 1-based absolute corners, inclusive. The cursor is pulled inside.
void phys_set_window(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
// 1-based, window-relative; values past the window stop at its last column
// and row, and 0 counts as 1.
void phys_move_cursor(uint8_t column, uint8_t row);
void phys_set_attribute(uint8_t attribute);
void phys_set_scrolling(uint8_t flag);
// 1 shows the hardware cursor and starts tracking; 0 hides it (moved off the
// visible screen) and stops tracking. Repeating the current state does
// nothing.
void phys_show_cursor(uint8_t flag);
void phys_get_info(phys_text_info* info);

// Draws at the cursor and advances. BEL beeps, BS moves left (not past
// column 1, erasing nothing), LF moves down or scrolls, CR goes to column 1;
// every other byte, 0 included, is drawn as its glyph.
void phys_write_char(uint8_t ch);
// The same rules for each character of a NUL-terminated text (not null).
void phys_write_string(const char* text);
// Formats at most 80 characters and writes them with phys_write_string.
void phys_print_formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Blanks the window in phys_attribute; the cursor goes to column 1, row 1.
void phys_clear_window();
// Blanks from the cursor through the window's last column; the cursor stays.
void phys_erase_eol();
// Moves the window's rows up by one and blanks the last row; the cursor stays.
void phys_scroll_up();

// Rectangles: 1-based, window-relative, inclusive corners. A buffer holds the
// rectangle's cells row by row, 2 bytes a cell. Results are 1, except that
// phys_move_area returns 0 (and moves nothing) when it has no memory for
// the copy. Overlapping moves are safe in either direction.
int phys_get_area(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, void* buffer);
int phys_put_area(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, const void* buffer);
int phys_move_area(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t column,
                   uint8_t row);

// Saves the rectangle and draws a box over it with a double vertical and a
// single horizontal frame, the title (may be null for none) centred in the
// top line. Returns the saved area, or null (nothing drawn) when there is no
// memory. Afterwards the attribute is the frame attribute and the cursor
// follows the bottom-right corner.
void* phys_open_popup(int16_t left, int16_t top, int16_t right, int16_t bottom,
                      uint8_t frame_attribute, const char* title, uint8_t title_attribute);
// Puts the saved area back (the same corners) and releases the handle.
void phys_close_popup(int16_t left, int16_t top, int16_t right, int16_t bottom, void* handle);

// The screen's state saved around drawing that must not disturb the door's
// screen: the status line, display files, the program run and session end
// save and restore through one record (kx_save_screen_state and
// kx_restore_screen_state, kestrix/scrn.h). Restore puts back the window,
// the attribute and the cursor.

namespace kestrix {
// Brings the local screen up to date: what the emulator kept is drawn.
// The screen's operations call it before they read or draw; nothing to
// draw is one test.
inline void catch_up_screen() {
  if (screen_behind) upward.draw_kept_output();
}

// The whole screen in grey on black, the cursor home: as set-up leaves it.
constexpr phys_text_info kWholeScreenState = {1, 1, 80, 25, 7, 1, 1};
// The one saved record; until the first save it is kWholeScreenState. The
// status line moves its cursor row when it makes room for itself.
extern phys_text_info saved_screen_state;
}  // namespace kestrix

namespace kestrix::scrn {

// Holding updates: between hold and release the operations above keep the
// hardware cursor and the "cells changed" notice to themselves, and the
// release passes on the last cursor and one notice. What is drawn, and
// where the cursor ends, are the same as without holding; only the video
// service hears of it once instead of at every operation. For a burst of
// small writes by one caller (the terminal emulator drawing a line), who
// must release before anything else may draw or read the hardware cursor.
// Holds do not nest.
void hold_updates();
void release_updates();

// phys_write_string for a counted text: the same rules, NUL drawn as its
// glyph like any other byte.
void write_text(const uint8_t* text, size_t length);
// The same for the bytes of `text` up to the first one that `drawn` marks
// false (NUL must be among those); returns where it stopped.
const uint8_t* write_while(const uint8_t* text, const bool (&drawn)[256]);

class UpdatesHeld {
 public:
  UpdatesHeld() { hold_updates(); }
  ~UpdatesHeld() { release_updates(); }
  UpdatesHeld(const UpdatesHeld&) = delete;
  UpdatesHeld& operator=(const UpdatesHeld&) = delete;
};

// While one of these lives, BEL moves and draws nothing and beeps nothing:
// for text drawn later than it was written, whose beeps went unheard then
// and would come too late now. Does not nest.
extern bool beeps_muted;
class BeepsMuted {
 public:
  BeepsMuted() { beeps_muted = true; }
  ~BeepsMuted() { beeps_muted = false; }
  BeepsMuted(const BeepsMuted&) = delete;
  BeepsMuted& operator=(const BeepsMuted&) = delete;
};

}  // namespace kestrix::scrn
