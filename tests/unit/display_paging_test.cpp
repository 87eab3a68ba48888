// The page prompt at every screenful, and the caller's stop and pause keys
// during a display file.
//
// The file has 50 lines "L01" to "L50". Keys are typed from the kernel step
// hook at the moment a test wants them (at a prompt, after a given line),
// as the sysop's keyboard would deliver them.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "door/term/display.h"
#include "emulator_test_fixture.h"
#include "files_test_support.h"

namespace {

using emulator_test::EmulatorTest;
using emulator_test::on_step;
using emulator_test::steps;

const char kPrompt[] = "Continue? [Y/n/=]";

class DisplayPaging : public EmulatorTest {
 protected:
  void SetUp() override {
    EmulatorTest::SetUp();
    std::string lines;
    for (int i = 1; i <= 50; ++i) {
      char line[8];
      std::snprintf(line, sizeof line, "L%02d\r\n", i);
      lines += line;
    }
    dir_.write("LONG.ASC", lines);
  }

  uint16_t show() { return kx_show_file(dir_.path("LONG").c_str()); }

  // The number of the last line drawn: the one on the row above the cursor.
  static int last_line_drawn() {
    const int row = cursor().second;
    if (row == 1 || glyph(1, row - 1) != 'L') return 0;
    return std::stoi(text(row - 1, 2, 3));
  }
  static bool prompt_shown() { return text(cursor().second, 1, 17) == kPrompt; }

  void type(const std::string& keys) {
    for (unsigned char key : keys) fake.keyboard.push(key);
  }

  files_test::TempDir dir_;
};

TEST_F(DisplayPaging, ThePromptComesAtEveryScreenful) {
  static const struct {
    const char* name;
    uint16_t rows;
    std::vector<std::string> answers;  // typed at each prompt in turn; "y" after them
    std::vector<int> prompts_after;    // the last line drawn when each prompt showed
    int last_line;
  } cases[] = {
      {"24 rows, yes twice", 24, {"y", "y"}, {21, 43}, 50},
      {"Enter goes on", 24, {"\r", "Y"}, {21, 43}, 50},
      {"other keys are ignored", 24, {"x?y"}, {21, 43}, 50},
      {"= stops pausing", 24, {"="}, {21}, 50},
      {"n stops", 24, {"n"}, {21}, 21},
      {"N stops", 24, {"N"}, {21}, 21},
      {"s stops", 24, {"s"}, {21}, 21},
      {"Ctrl-C stops", 24, {"\x03"}, {21}, 21},
      {"Ctrl-K stops", 24, {"\x0b"}, {21}, 21},
      {"Ctrl-X stops", 24, {"\x18"}, {21}, 21},
      {"10 rows", 10, {}, {7, 15, 23, 31, 39, 47}, 50},
  };
  for (const auto& c : cases) {
    phys_setup();
    kx_control.caller_screen_rows = c.rows;
    std::vector<int> prompts_after;
    size_t next_answer = 0;
    bool answered = false;
    on_step = [&] {
      if (!prompt_shown()) {
        answered = false;
        return;
      }
      if (answered) return;
      answered = true;
      prompts_after.push_back(last_line_drawn());
      type(next_answer < c.answers.size() ? c.answers[next_answer++] : "y");
    };

    EXPECT_EQ(show(), 1) << c.name;
    on_step = nullptr;
    EXPECT_EQ(prompts_after, c.prompts_after) << c.name;
    EXPECT_EQ(last_line_drawn(), c.last_line) << c.name;
    take_input();
  }
}

TEST_F(DisplayPaging, ThePromptHasItsColourAndIsRubbedOut) {
  kx_control.caller_screen_rows = 24;
  kx_control.page_prompt_colour = 0x1E;
  std::vector<uint8_t> prompt_attributes;
  bool answered = false;
  on_step = [&] {
    if (!prompt_shown()) {
      answered = false;
    } else if (!answered) {
      answered = true;
      prompt_attributes.push_back(attribute(1, cursor().second));
      type("y");
    }
  };
  EXPECT_EQ(show(), 1);
  EXPECT_EQ(prompt_attributes, (std::vector<uint8_t>{0x1E, 0x1E}));
  // L50 ends on row 24, so L44, the line after the second prompt, is on row 18.
  EXPECT_EQ(text(18, 1, 20), "L44" + std::string(17, ' '));
  EXPECT_EQ(attribute(1, 18), 0x07);
  EXPECT_EQ(phys_attribute, 0x07);
}

TEST_F(DisplayPaging, StopKeysEndTheDisplayAtTheNextLine) {
  static const struct {
    const char* name;
    char key;
    uint8_t honoured;
    int last_line;
  } cases[] = {
      {"s", 's', 1, 10},
      {"S", 'S', 1, 10},
      {"Ctrl-C", '\x03', 1, 10},
      {"Ctrl-K", '\x0b', 1, 10},
      {"Ctrl-X", '\x18', 1, 10},
      {"s not honoured", 's', 0, 50},
      {"other keys", 'a', 1, 50},
  };
  kx_control.more_prompts_on = 0;
  for (const auto& c : cases) {
    phys_setup();
    kx_control.stop_key_honoured = c.honoured;
    bool typed = false;
    on_step = [&] {
      if (!typed && last_line_drawn() == 10) {
        typed = true;
        type(std::string(1, c.key));
      }
    };
    EXPECT_EQ(show(), 1) << c.name;
    on_step = nullptr;
    EXPECT_EQ(last_line_drawn(), c.last_line) << c.name;
    // The key stays for the application.
    EXPECT_EQ(take_input(), std::string(1, c.key)) << c.name;
  }
}

TEST_F(DisplayPaging, PauseWaitsForAnyKey) {
  static const struct {
    const char* name;
    char key;
    uint8_t honoured;
    bool pauses;
    const char* input_left;
  } cases[] = {
      {"p pauses, then any key goes on; both keys are gone", 'p', 1, true, ""},
      {"P pauses", 'P', 1, true, ""},
      {"not honoured: the key stays", 'p', 0, false, "p"},
  };
  kx_control.more_prompts_on = 0;
  for (const auto& c : cases) {
    phys_setup();
    kx_control.pause_key_honoured = c.honoured;
    int typed_at_step = 0;
    bool paused = false;
    bool checked = false;
    on_step = [&] {
      if (typed_at_step == 0 && last_line_drawn() == 5) {
        typed_at_step = steps;
        type(std::string(1, c.key));
      } else if (typed_at_step != 0 && !checked && steps > typed_at_step + 20) {
        // Twenty steps later and still on line 5 (or 6): the display waits.
        checked = true;
        paused = last_line_drawn() <= 6;
        type("x");
      }
    };
    EXPECT_EQ(show(), 1) << c.name;
    on_step = nullptr;
    EXPECT_EQ(paused, c.pauses) << c.name;
    EXPECT_EQ(last_line_drawn(), 50) << c.name;
    EXPECT_EQ(take_input(), c.pauses ? "" : std::string(c.input_left) + "x") << c.name;
  }
}

}  // namespace
