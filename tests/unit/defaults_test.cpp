// The library's defaults as session start applies them: which presets
// survive, and the exact bytes of the texts drawn at fixed columns.
#include "door/base/defaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/harness/fake_session.h"

namespace {

using namespace kestrix;

// Each test starts from the zero block of a library with no session, and
// the library is forgotten after it.
class Defaults : public ::testing::Test {
 protected:
  // As a fixture member it is built anew for each test, since GoogleTest makes one fixture object
  // per test. Writes to the global kx_control therefore do not reach the next test, and the checks
  // for null or zero can count on fields nobody has touched.
  harness::HeldStart library{harness::Start::kNone};
};

// Every field is first given a value that is not its default, so a set_default_texts that filled
// only empty fields would fail here. The log texts are left to fill_empty_log_texts, which keeps
// presets.
TEST_F(Defaults, TextsAreResetWhateverTheyHeldButLogTextsAreNot) {
  const char* const mine = "mine";
  kx_control.shell_wait_text = mine;
  kx_control.status_line_1 = mine;
  kx_control.day_names[3] = mine;
  kx_control.month_names[11] = mine;
  kx_control.page_prompt_yes_key = 'j';
  kx_control.log_texts[0] = mine;
  set_default_texts();
  EXPECT_STREQ(kx_control.shell_wait_text, "\n\rPlease wait a moment...\n\r");
  EXPECT_NE(kx_control.status_line_1, mine);
  EXPECT_STREQ(kx_control.day_names[0], "Sun");
  EXPECT_STREQ(kx_control.day_names[3], "Wed");
  EXPECT_STREQ(kx_control.month_names[0], "Jan");
  EXPECT_STREQ(kx_control.month_names[11], "Dec");
  EXPECT_EQ(kx_control.page_prompt_yes_key, 'y');
  EXPECT_EQ(kx_control.page_prompt_no_key, 'n');
  EXPECT_EQ(kx_control.page_prompt_nonstop_key, '=');
  // Both log text checks compare pointers: entry 0 must still be the very pointer set above, and
  // entry 1 must still be the null of the zero block.
  EXPECT_EQ(kx_control.log_texts[0], mine);
  EXPECT_EQ(kx_control.log_texts[1], nullptr);
}

TEST_F(Defaults, FixedColumnTextsAreByteExact) {
  set_default_texts();
  static const struct {
    const char* name;
    // The address of the field, not its text, so the loop reads whatever pointer the field holds
    // at that moment.
    const char* const* field;
    std::string expected;
  } cases[] = {
      {"status_line_1", &kx_control.status_line_1, std::string(69, ' ') + "[Node:     "},
      {"status_line_2", &kx_control.status_line_2,
       "Security:" + std::string(8, ' ') + "Time:" + std::string(47, ' ') + "[F9]=Help "},
      {"help_line_1", &kx_control.help_line_1,
       "  Alt: [C]hat [H]angup [L]ockout [J]Dos [K]eyboard-Off [D]rop to BBS" + std::string(12, ' ')},
      {"chat_reason_prompt", &kx_control.chat_reason_prompt,
       std::string(15, ' ') + "Why would you like to chat? (Blank line to cancel)\n\r"},
      {"rip_window_title", &kx_control.rip_window_title, "\xB4 Sending RIP File \xC3"},
  };
  for (const auto& c : cases) {
    // ASSERT rather than EXPECT, because building a std::string from a null pointer on the next
    // line would be undefined.
    ASSERT_NE(*c.field, nullptr) << c.name;
    EXPECT_EQ(std::string(*c.field), c.expected) << c.name;
  }
  // The lengths follow from the parts above: 69 blanks and the 11 characters from "[Node:" on make
  // 80, and 68 characters of help with 12 trailing blanks make 80 too. Dropping trailing blanks
  // from a text breaks these counts.
  EXPECT_EQ(std::strlen(kx_control.status_line_1), 80u);
  EXPECT_EQ(std::strlen(kx_control.help_line_1), 80u);
  EXPECT_EQ(std::strlen(kx_control.rip_window_title), 20u);

  // Only the length and the version text are pinned for this line, so a change of version has to
  // be made here as well.
  const std::string help_2 = kx_control.help_line_2;
  EXPECT_EQ(help_2.size(), 80u);
  EXPECT_NE(help_2.find("Kestrix 5.10.beta-3"), std::string::npos);
}

TEST_F(Defaults, EmptyTableEntriesFilledPresetOnesKept) {
  // These entries are character arrays inside kx_control, so an unset one is an empty string
  // rather than a null pointer. The presets differ from the defaults, which makes an overwrite
  // visible.
  std::strcpy(kx_control.config_keywords[22], "IDLETIME");
  std::strcpy(kx_control.custom_line_kinds[3], "SPEED");
  std::strcpy(kx_control.colour_words[9], "GRAY");
  fill_empty_tables();

  static const struct {
    const char* table;
    const char* entry;
    const char* expected;
  } cases[] = {
      {"keyword 0", kx_control.config_keywords[0], "Node"},
      {"keyword 5", kx_control.config_keywords[5], "SundayPagingHours"},
      {"keyword 11", kx_control.config_keywords[11], "SaturdayPagingHours"},
      {"keyword 22 (preset)", kx_control.config_keywords[22], "IDLETIME"},
      {"keyword 38", kx_control.config_keywords[38], "LocalMode"},
      {"keyword 46", kx_control.config_keywords[46], "FIFOTriggerSize"},
      {"kind 0", kx_control.custom_line_kinds[0], "Ignore"},
      {"kind 3 (preset)", kx_control.custom_line_kinds[3], "SPEED"},
      {"kind 24", kx_control.custom_line_kinds[24], "RIP"},
      {"colour 0", kx_control.colour_words[0], "BLACK"},
      {"colour 6", kx_control.colour_words[6], "YELLOW"},
      {"colour 9 (preset)", kx_control.colour_words[9], "GRAY"},
      {"colour 11", kx_control.colour_words[11], "FLASHING"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.entry, c.expected) << c.table;

  // With 47 keywords and 25 kinds the last indexes are 46 and 24, the ones checked above, so the
  // fill is seen to reach the end of both tables.
  EXPECT_EQ(kConfigKeywordDefaults.size(), 47u);
  EXPECT_EQ(kCustomLineKindDefaults.size(), 25u);
  // Entry 22 does have a default of its own, so the "IDLETIME" found above was kept and not merely
  // left for want of one.
  EXPECT_STREQ(kConfigKeywordDefaults[22], "InactivityTimeout");
}

TEST_F(Defaults, NullLogTextsFilledPresetOnesKept) {
  const char* const mine = "Caller %s is here";
  kx_control.log_texts[11] = mine;
  fill_empty_log_texts();
  EXPECT_EQ(kx_control.log_texts[11], mine);
  EXPECT_STREQ(kx_control.log_texts[0], "Carrier lost, exiting door");
  EXPECT_STREQ(kx_control.log_texts[5], "Exiting door with errorlevel %d");
  // Entries 12 and 13 come after the preset one, so a fill that stopped at the first entry already
  // set would fail here.
  EXPECT_STREQ(kx_control.log_texts[12], "Reason for chat: %s");
  EXPECT_STREQ(kx_control.log_texts[13], "Exiting door");
}

// Zero means unset, so a colour of 0x00 cannot be chosen as a preset: it is replaced by the
// default. Any set bit is enough to keep a value, as 0x01 and 0x80 show.
TEST_F(Defaults, ZeroColoursGetDefaultsOthersStay) {
  static const struct {
    const char* name;
    uint8_t kx_control_record::*field;
    uint8_t preset, expected;
  } cases[] = {
      {"chat_sysop_colour", &kx_control_record::chat_sysop_colour, 0, 0x0C},
      {"chat_caller_colour", &kx_control_record::chat_caller_colour, 0x1F, 0x1F},
      {"list_description_colour", &kx_control_record::list_description_colour, 0, 0x03},
      {"page_prompt_colour", &kx_control_record::page_prompt_colour, 0x01, 0x01},
      {"menu_title_colour", &kx_control_record::menu_title_colour, 0, 0x74},
      {"menu_key_colour", &kx_control_record::menu_key_colour, 0, 0x7F},
      {"menu_high_key_colour", &kx_control_record::menu_high_key_colour, 0x80, 0x80},
  };
  for (const auto& c : cases) kx_control.*c.field = c.preset;
  apply_default_colours();
  for (const auto& c : cases) EXPECT_EQ(kx_control.*c.field, c.expected) << c.name;
}

TEST_F(Defaults, SysopKeysAreSetWhateverTheyHeld) {
  kx_control.hangup_key = 0x1234;
  // The default for page 1 is 0, which the zero block already holds. Only a preset such as 0x3C00
  // proves that the zero is really written.
  kx_control.status_page_keys[1] = 0x3C00;
  set_default_sysop_keys();
  // The table copies the key values when control reaches it, so it has to stay below the call that
  // sets them.
  static const struct {
    const char* name;
    uint16_t value, expected;
  } cases[] = {
      {"hangup_key", kx_control.hangup_key, 0x2300},
      {"chat_key", kx_control.chat_key, 0x2E00},
      {"more_time_key", kx_control.more_time_key, 0x4800},
      {"less_time_key", kx_control.less_time_key, 0x5000},
      {"page 0", kx_control.status_page_keys[0], 0x3B00},
      {"page 1 (preset)", kx_control.status_page_keys[1], 0},
      {"page 7", kx_control.status_page_keys[7], 0x4300},
      {"page 8", kx_control.status_page_keys[8], 0x4400},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
}

}  // namespace
