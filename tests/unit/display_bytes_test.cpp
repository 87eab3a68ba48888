// A display file reaches the caller and the local screen as the file has
// it: a line feed that is an AVATAR operand stays one byte, a NUL keeps the
// rest of its line, and only text and ANSI files have bare line feeds mended.
#include <cstdio>
#include <memory>
#include <string>

#include "door/term/display.h"
#include "files_test_support.h"
#include "host/fake/forwarding.h"
#include "kernel_remote_fixture.h"
#include "tests/harness/fake_session.h"

namespace {

class DisplayBytes : public kernel_test::RemoteKernelTest {};

// The caller's AVATAR commands whose operand is 10, the byte a bare line
// feed has: ^V^A 10 (bright green), ^Y - 10 (ten dashes), ^V^H 10 5 (row
// 10, column 5), each on a line of its own.
const std::string kAvatarWithLineFeedOperands =
    "\x16\x01\n" "A\r\n"
    "\x19-\n" "\r\n"
    "\x16\x08\n\x05" "B";

TEST_P(DisplayBytes, DisplayFilesReachTheCallerAsTheyAre) {
  static const struct {
    const char* name;
    const char* file;
    std::string bytes;
    std::string sent;  // what the caller receives
  } cases[] = {
      {"AVATAR operands that are line feeds", "ART.AVT", kAvatarWithLineFeedOperands,
       kAvatarWithLineFeedOperands},
      {"a NUL inside a line", "ART.ANS", std::string("A\0B\x1b[0m\r\nC\r\n", 12),
       std::string("A\0B\x1b[0m\r\nC\r\n", 12)},
      {"a bare line feed in an ANSI file", "ART.ANS", "one\ntwo\n", "one\r\ntwo\r\n"},
      {"a bare line feed in a text file", "ART.ASC", "one\ntwo\n", "one\r\ntwo\r\n"},
      {"a bare line feed in a RIP file", "ART.RIP", "!|c00\n", "!|c00\n"},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    kx_control.caller_ansi = 1;
    kx_control.caller_avatar = 1;
    kx_control.caller_rip = 1;
    step_at(0);
    files_test::TempDir dir;
    dir.write(c.file, c.bytes);
    const size_t before = line->written.size();
    ASSERT_EQ(kx_show_file(dir.path(c.file).c_str()), 1) << c.name;
    EXPECT_EQ(caller_got().substr(before), c.sent) << c.name;
  }
}

TEST_P(DisplayBytes, TheSysopSeesTheAvatarOperandsAndTheNulLine) {
  kx_control.caller_ansi = 1;
  kx_control.caller_avatar = 1;
  step_at(0);
  files_test::TempDir dir;
  dir.write("ART.AVT", kAvatarWithLineFeedOperands);
  ASSERT_EQ(kx_show_file(dir.path("ART").c_str()), 1);
  EXPECT_EQ(text(1, 1, 1), "A");
  EXPECT_EQ(attribute(1, 1), 0x0A) << "bright green, not a line feed after magenta";
  EXPECT_EQ(text(2, 1, 11), std::string(10, '-') + " ") << "ten dashes";
  EXPECT_EQ(text(10, 5, 5), "B") << "row 10, column 5";

  dir.write("NUL.ANS", std::string("\x1b[2JA\0B\r\nC\r\n", 12));
  ASSERT_EQ(kx_show_file(dir.path("NUL.ANS").c_str()), 1);
  EXPECT_EQ(text(1, 1, 1), "A");
  EXPECT_EQ(text(1, 3, 3), "B") << "the NUL is drawn as a blank cell, the rest of the line follows";
  EXPECT_EQ(text(2, 1, 1), "C");
}

// With no step hook the lines go on together while no step has news, yet
// each page prompt still comes after its screenful, on the caller's side
// and the sysop's, and the answers typed ahead are read at them.
TEST_P(DisplayBytes, GatheredLinesStillStopAtEveryScreenful) {
  kx_control.kernel_step_hook = nullptr;
  kx_control.more_prompts_on = 1;
  kx_control.caller_screen_rows = 24;
  kx_control.page_prompt_text = "More?";
  kx_control.caller_ansi = 0;  // a plain caller: the prompt without its colour codes
  step_at(0);
  std::string lines;
  for (int i = 1; i <= 50; ++i) lines += "L" + std::to_string(100 + i) + "\r\n";
  files_test::TempDir dir;
  dir.write("LONG.ASC", lines);
  kernel_test::fake_keyboard->push('y');
  kernel_test::fake_keyboard->push('=');  // no more prompts
  const size_t before = line->written.size();
  ASSERT_EQ(kx_show_file(dir.path("LONG").c_str()), 1);

  const std::string rub_out = "\b \b\b \b\b \b\b \b\b \b";
  std::string expected;
  for (int i = 1; i <= 50; ++i) {
    expected += "L" + std::to_string(100 + i) + "\r\n";
    if (i == 21 || i == 43) expected += "More?" + rub_out;
  }
  EXPECT_EQ(caller_got().substr(before), expected);
  EXPECT_TRUE(screen_shows("L150"));
}

// The caller's line, which has the caller type `key` once the door has
// sent it `after` bytes, and lets a millisecond pass, as on a real line a
// key comes with time passing.
class TypesAfter : public host::fake::ForwardingLine {
 public:
  TypesAfter(host::fake::FakeLine& line, size_t after, char key)
      : ForwardingLine(line), line_(line), after_(after), key_(key) {}
  size_t write(const uint8_t* data, size_t size) override {
    const size_t taken = ForwardingLine::write(data, size);
    sent_ += taken;
    if (!typed_ && sent_ >= after_ && clock != nullptr) {
      typed_ = true;
      line_.feed(std::string(1, key_));
      clock->advance_ms(1);
    }
    return taken;
  }
  host::fake::FakeClock* clock = nullptr;

 private:
  host::fake::FakeLine& line_;
  size_t after_;
  char key_;
  size_t sent_ = 0;
  bool typed_ = false;
};

// A stop key the caller types while the lines go on gathered ends the
// display at the next step that has news, on both drivers.
class StopWhileGathering : public ::testing::TestWithParam<harness::Driver> {};

TEST_P(StopWhileGathering, TheCallersStopKeyEndsTheDisplay) {
  TypesAfter* line = nullptr;
  harness::RemoteSession session(GetParam(), nullptr, [&line](host::fake::FakeLine& fake_line) {
    auto made = std::make_unique<TypesAfter>(fake_line, 8000, 's');
    line = made.get();
    return made;
  });
  line->clock = &session.fake.clock;
  kx_control.more_prompts_on = 0;
  kx_control.stop_key_honoured = 1;
  std::string lines;
  for (int i = 1; i <= 3000; ++i) {
    char text[8];
    std::snprintf(text, sizeof text, "L%04d\r\n", i);
    lines += text;
  }
  files_test::TempDir dir;
  dir.write("LONG.ASC", lines);
  ASSERT_EQ(kx_show_file(dir.path("LONG.ASC").c_str()), 1);

  const std::string got = session.caller_got();
  EXPECT_NE(got.find("L1000\r\n"), std::string::npos) << "the lines before the key went";
  EXPECT_EQ(got.find("L3000"), std::string::npos) << "the display ran to its end";
}

INSTANTIATE_TEST_SUITE_P(BothDrivers, StopWhileGathering,
                         ::testing::Values(harness::Driver::kFossil, harness::Driver::kUart),
                         [](const auto& info) { return std::string(harness::driver_name(info.param)); });

INSTANTIATE_TEST_SUITE_P(Display, DisplayBytes,
                         ::testing::Values(kernel_test::Driver::Fossil, kernel_test::Driver::Uart),
                         kernel_test::driver_name);

}  // namespace
