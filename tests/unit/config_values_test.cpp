// The value readers of configuration and custom drop-file lines: what each
// skips, where each stops, and what it makes of values it cannot read.
#include <gtest/gtest.h>

#include <cstdint>

#include "door/session/config.h"

namespace {

using namespace kestrix;

TEST(ConfigNumber, SkipsEverythingBeforeTheFirstDigit) {
  static const struct {
    const char* text;
    uint32_t expected;
  } cases[] = {
      {"42", 42},
      {"  42  ", 42},
      {"-5", 5},  // the minus sign is skipped like any other character
      {"abc12def34", 12},
      {"115200", 115200},
      {"4294967295", 4294967295u},
      {"4294967296", 0},  // wraps in 32 bits rather than overflowing
      {"", 0},
      {"none", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(config_number(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ConfigHex, SkipsNonDecimalCharactersThenReadsHex) {
  static const struct {
    const char* text;
    uint16_t expected;
  } cases[] = {
      {"3F8", 0x3F8},
      {"2f8", 0x2F8},
      {"  3E8h", 0x3E8},
      {"0x3F8", 0},   // 0, then 'x' ends the number
      {"F8", 8},      // a leading letter is noise, even a hex digit
      {"FF10", 0x10}, // the skip passes F and F, the number is 10
      {"12345", 0x2345},  // 16 bits
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(config_hex(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ConfigFlag, OnlyTheFirstCharacterAfterBlanksCounts) {
  static const struct {
    const char* text;
    bool expected;
  } cases[] = {
      {"1", true},    {"T", true},    {"true", true}, {"Y", true},   {"yes", true},
      {"G", true},    {"go", true},   {" \tYes", true},
      {"", false},    {"0", false},   {"N", false},   {"No", false}, {"O", false},
      {"On", false},  {"Off", false}, {"x", false},   {"-1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(config_flag(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ConfigTimes, ReadsUpToThreeNumbersAndAdvancesTheCursor) {
  static const struct {
    const char* text;
    int count;
    uint16_t numbers[3];
    int consumed;  // characters the cursor moved past
  } cases[] = {
      {"9", 1, {9, 0, 0}, 1},
      {"  9:30", 2, {9, 30, 0}, 6},
      {"1:02:03", 3, {1, 2, 3}, 7},
      {"1.2,3", 3, {1, 2, 3}, 5},
      {"1;2", 2, {1, 2, 0}, 3},
      {"9:30 17:00", 2, {9, 30, 0}, 4},  // a blank ends the time
      {"9-17", 1, {9, 0, 0}, 1},         // so does a hyphen
      {"1:2:3:4", 3, {1, 2, 3}, 6},      // three at most; the separator after the third is passed
      {"9::30", 1, {9, 0, 0}, 2},        // one separator only
      {"", 0, {0, 0, 0}, 0},
      {"x9", 0, {0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    const char* cursor = c.text;
    uint16_t numbers[3] = {7, 7, 7};
    EXPECT_EQ(config_times(&cursor, numbers), c.count) << c.text;
    EXPECT_EQ(numbers[0], c.numbers[0]) << c.text;
    EXPECT_EQ(numbers[1], c.numbers[1]) << c.text;
    EXPECT_EQ(numbers[2], c.numbers[2]) << c.text;
    EXPECT_EQ(cursor - c.text, c.consumed) << c.text;
  }
}

TEST(ConfigTimes, SecondCallReadsTheNextTime) {
  const char* cursor = "9:30 \t17:45";
  uint16_t numbers[3];
  ASSERT_EQ(config_times(&cursor, numbers), 2);
  ASSERT_EQ(config_times(&cursor, numbers), 2);
  EXPECT_EQ(numbers[0], 17);
  EXPECT_EQ(numbers[1], 45);
  EXPECT_EQ(*cursor, '\0');
}

}  // namespace

namespace {

// The strict readers of the keys that must not quietly mean something
// else: a value is taken whole or not at all.
TEST(ConfigStrictValues, TakeWholeValuesOnly) {
  static const struct {
    const char* text;
    bool read;
    uint32_t number;
  } numbers[] = {
      {"9", true, 9},       {" 255 ", true, 255},  {"0", true, 0},         {"256", false, 0},
      {"300", false, 0},    {"-1", false, 0},      {"4x", false, 0},       {"", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const auto& c : numbers) {
    uint32_t number = 12345;
    EXPECT_EQ(kestrix::config_strict_number(c.text, 255, &number), c.read) << '"' << c.text << '"';
    const uint32_t expected = c.read ? c.number : 12345u;  // a refused value leaves it alone
    EXPECT_EQ(number, expected) << '"' << c.text << '"';
  }
  static const struct {
    const char* text;
    bool read;
    bool on;
  } words[] = {
      {"", true, true},     {"on", true, true},    {" Yes ", true, true},  {"1", true, true},
      {"TRUE", true, true}, {"off", true, false},  {"No", true, false},    {"0", true, false},
      {"false", true, false}, {"maybe", false, false}, {"offf", false, false},
  };
  for (const auto& c : words) {
    bool on = false;
    EXPECT_EQ(kestrix::config_on_off(c.text, &on), c.read) << '"' << c.text << '"';
    if (c.read) {
      EXPECT_EQ(on, c.on) << '"' << c.text << '"';
    }
  }
}

}  // namespace
