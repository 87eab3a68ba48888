/*
 * Turns a video page into text and, once armed by the environment, writes the shown page to a file
 * at exit. The path doubles as the armed flag, and is kept in a static because an exit function
 * takes no arguments.
 */
#include "host/posix/screen_dump.h"

#include <cstdio>

#include "host/cp437.h"
#include "host/host.h"
#include "host/process.h"
#include "host/video.h"

namespace host {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

std::string dump_path;

void write_dump_at_exit() {
  FILE* out = std::fopen(dump_path.c_str(), "wb");
  if (!out) return;
  const std::string text = page_dump(video().shown_page());
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
}

}  // namespace

std::string page_dump(const unsigned char* page) {
  std::string text;
  char utf8[4];
  for (int row = 0; row < kRows; ++row) {
    // Each cell is two bytes, character then attribute: row 1, column 2 has its character at 164
    // and its attribute at 165.
    for (int column = 0; column < kColumns; ++column) {
      const size_t n = utf8_encode(cp437_display(page[(row * kColumns + column) * 2]), utf8);
      text.append(utf8, n);
    }
    text += '\n';
  }
  text += "--\n";
  static const char kHex[] = "0123456789abcdef";
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const unsigned char attribute = page[(row * kColumns + column) * 2 + 1];
      // High half first: 0x1F becomes "1f".
      text += kHex[attribute >> 4];
      text += kHex[attribute & 15];
    }
    text += '\n';
  }
  return text;
}

void arm_page_dump() {
  if (!dump_path.empty()) return;
  const char* path = process().get_env("KESTRIX_SCREEN_DUMP");
  if (!path || !*path) return;
  dump_path = path;
  process().at_exit(write_dump_at_exit);
}

}  // namespace host
