// What the local screen's tests share: a fake host with the screen set up on
// a blank mode-3 page, and readers of single cells and whole rows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "door/scrn/scrn.h"
#include "host/fake/fake_host.h"

namespace scrn_test {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { phys_setup(); }

  // Absolute, 1-based, like the callers' coordinates on a full window.
  static uint8_t glyph(int column, int row) { return phys_buffer[(row - 1) * 160 + (column - 1) * 2]; }
  static uint8_t attribute(int column, int row) {
    return phys_buffer[(row - 1) * 160 + (column - 1) * 2 + 1];
  }
  // The glyphs of columns first..last of a row.
  static std::string text(int row, int first = 1, int last = 80) {
    std::string out;
    for (int column = first; column <= last; ++column) out += static_cast<char>(glyph(column, row));
    return out;
  }
  // Every cell of the page gets the glyph, in attribute 7.
  static void fill_page(uint8_t ch) {
    for (int i = 0; i < 4000; i += 2) {
      phys_buffer[i] = ch;
      phys_buffer[i + 1] = 7;
    }
  }
  // Row r (1-based) holds r's letter, 'A' for row 1, in every column.
  static void letter_rows() {
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        phys_buffer[(row - 1) * 160 + (column - 1) * 2] = static_cast<uint8_t>('A' + row - 1);
      }
    }
  }
  // The module's cursor, 1-based and window-relative.
  static std::pair<int, int> cursor() { return {phys_column + 1, phys_row + 1}; }

  host::fake::FakeHost fake;
};

}  // namespace scrn_test
