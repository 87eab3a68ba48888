// Console driver: a small program that puts the sysop's console through its
// paces on a real terminal, for the tmux tests beside it.
//
// Usage: console_driver KEY_LOG
//
// It draws a test page straight into the colour text memory (text in
// several colours, blink, a single-line frame, a pop-up frame with double
// sides, the glyphs of the control bytes and of the upper half, a status
// row that fills the bottom-right cell), puts the cursor at row 12, column
// 5, and writes "ready PID" to KEY_LOG. Then it reads keys and writes each
// code as four hex digits, one a line, and shows the last one on row 14,
// until the key 'q'. The key 's' runs a child program on the console (a
// shell that writes `stty -a` to KEY_LOG.child), which suspends the console
// around it. Leaving main runs the exit list, which stops the console; a
// termination signal takes the same way.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/console.h"
#include "host/host.h"
#include "host/keyboard.h"
#include "host/notes.h"
#include "host/process.h"
#include "host/video.h"

namespace {

constexpr int kColumns = 80;
constexpr uint8_t kQuitChar = 'q';
constexpr uint8_t kChildChar = 's';

uint8_t* page() { return host::video().memory(host::kColourSegment); }

void put_byte(int row, int column, uint8_t ch, uint8_t attribute) {
  uint8_t* cell = page() + (row * kColumns + column) * 2;
  cell[0] = ch;
  cell[1] = attribute;
}

void put_text(int row, int column, const char* text, uint8_t attribute) {
  for (; *text; ++text) put_byte(row, column++, static_cast<uint8_t>(*text), attribute);
}

void put_run(int row, int column, uint8_t ch, int count, uint8_t attribute) {
  for (int i = 0; i < count; ++i) put_byte(row, column + i, ch, attribute);
}

struct Frame {
  uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};
constexpr Frame kSingleFrame = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr Frame kPopupFrame = {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA};

void draw_frame(const Frame& frame, int top, int left, int bottom, int right, uint8_t attribute,
                const char* title, uint8_t title_attribute) {
  const int inner = right - left - 1;
  const int title_length = static_cast<int>(std::strlen(title));
  const int left_run = (inner - title_length) / 2;
  put_byte(top, left, frame.top_left, attribute);
  put_run(top, left + 1, frame.horizontal, inner, attribute);
  put_text(top, left + 1 + left_run, title, title_attribute);
  put_byte(top, right, frame.top_right, attribute);
  for (int row = top + 1; row < bottom; ++row) {
    put_byte(row, left, frame.vertical, attribute);
    put_run(row, left + 1, ' ', inner, attribute);
    put_byte(row, right, frame.vertical, attribute);
  }
  put_byte(bottom, left, frame.bottom_left, attribute);
  put_run(bottom, left + 1, frame.horizontal, inner, attribute);
  put_byte(bottom, right, frame.bottom_right, attribute);
}

void draw_test_page() {
  put_text(0, 0, "Kestrix console test", 0x1E);
  for (int colour = 0; colour < 16; ++colour) put_byte(1, colour, "0123456789ABCDEF"[colour], static_cast<uint8_t>(colour));
  put_text(2, 0, "BLINK", 0x8C);
  put_text(2, 10, "INVERSE", 0x70);
  draw_frame(kSingleFrame, 4, 2, 7, 21, 0x07, "", 0x07);
  draw_frame(kPopupFrame, 4, 30, 7, 49, 0x4F, "Pop", 0x4E);
  for (int ch = 0x01; ch < 0x20; ++ch) put_byte(10, ch - 1, static_cast<uint8_t>(ch), 0x07);
  const uint8_t upper[] = {0x7F, 0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xE1, 0xFE, 0x82, 0x9C, 0xF8, 0xFF, 0x00, 0xAB};
  for (size_t i = 0; i < sizeof upper; ++i) put_byte(11, static_cast<int>(i), upper[i], 0x07);
  put_run(24, 0, ' ', kColumns, 0x70);
  put_text(24, 0, "Status row", 0x70);
  put_byte(24, kColumns - 1, '*', 0x70);
  host::video().set_cursor_position(0, 12, 5);
  host::video().touched();
}

void show_last_key(uint16_t key) {
  char text[32];
  std::snprintf(text, sizeof text, "last key %04X", key);
  put_text(14, 0, text, 0x0A);
  host::video().touched();
}

// A child on the console sees the terminal as the sysop's shell would.
void run_child(const char* key_log, std::FILE* log) {
  host::SpawnRequest request;
  request.path = "/bin/sh";
  request.arguments = {"sh", "-c", "stty -a > \"$0.child\"", key_log};
  request.on_console = true;
  int exit_code = -1;
  const int error = host::process().spawn(request, &exit_code);
  std::fprintf(log, "child %d %d\n", error, exit_code);
  std::fflush(log);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s KEY_LOG\n", argv[0]);
    return 2;
  }
  std::FILE* log = std::fopen(argv[1], "w");
  if (!log) {
    std::perror(argv[1]);
    return 2;
  }
  host::set_note_audience(host::NoteAudience::kTerminal);  // run by hand, as a door tried in a terminal
  draw_test_page();
  host::console().refresh();
  std::fprintf(log, "ready %d\n", static_cast<int>(getpid()));
  std::fflush(log);
  for (;;) {
    const uint16_t key = host::keyboard().read_key();
    std::fprintf(log, "%04X\n", key);
    std::fflush(log);
    show_last_key(key);
    if ((key & 0xFF) == kChildChar) run_child(argv[1], log);
    if ((key & 0xFF) == kQuitChar) break;
  }
  std::fclose(log);
  return 0;
}
