// The Ctrl-A, Ctrl-F and Ctrl-K codes of older display files, and what the
// emulator forwards to the caller.
//
// A local session sends nothing, but every block forwarded to the caller is
// one kx_write_block and so two kernel steps; counting steps shows how the
// forwarded bytes were sent.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "door/term/emulator.h"
#include "emulator_test_fixture.h"

namespace {

using emulator_test::EmulatorTest;
using emulator_test::steps;

// Feeds text with embedded codes to the emulator and checks what appears on the local page, what
// stays in the keyboard queue and how much goes to the caller. SetUp fills kx_control with a
// caller whose values are mostly distinct, so a code that reads the wrong field shows up as wrong
// text. The tests that look at drawn text go through drawn(), which starts a new page, writes the
// input locally and returns row 1. Forwarding is measured with the fixture's step counter instead.
class EmulatorCodes : public EmulatorTest {
 protected:
  void SetUp() override {
    EmulatorTest::SetUp();
    kx_control.send_files_raw = 0;  // the codes are acted on
    std::strcpy(kx_control.caller_name, "Jane Q Doe");
    std::strcpy(kx_control.caller_city, "Oslo");
    std::strcpy(kx_control.caller_password, "secret");
    std::strcpy(kx_control.caller_data_phone, "555-0101");
    std::strcpy(kx_control.caller_home_phone, "555-0202");
    std::strcpy(kx_control.caller_last_date, "01-02-95");
    std::strcpy(kx_control.caller_last_time, "23:59");
    std::strcpy(kx_control.caller_alias, "JQ");
    std::strcpy(kx_control.caller_first_date, "03-04-90");
    std::strcpy(kx_control.caller_birth_date, "05-06-70");
    std::strcpy(kx_control.caller_expiry_date, "07-08-99");
    std::strcpy(kx_control.last_caller_name, "Bob");
    std::strcpy(kx_control.event_time, "04:30");
    // Bit 0 is drawn leftmost: 0x05 has bits 0 and 2 and shows as X-X-----, while 0x80 in the last
    // set has only bit 7 and shows as -------X.
    kx_control.caller_flag_sets[0] = 0x05;
    kx_control.caller_flag_sets[3] = 0x80;
    // Above 2147483647, the largest signed 32-bit value, so it prints correctly only when treated
    // as unsigned.
    kx_control.caller_credit = 4000000000u;
    kx_control.caller_messages_posted = 12;
    kx_control.caller_last_read = 345;
    kx_control.caller_security = 100;
    kx_control.caller_call_count = 77;
    kx_control.caller_uploads = 3;
    kx_control.caller_downloads = 9;
    kx_control.caller_upload_kb = 300;
    kx_control.caller_download_kb = 900;
    // Negative, so that the codes showing it must keep the sign.
    kx_control.caller_minutes_used = -5;
    kx_control.caller_screen_rows = 24;
    kx_control.caller_ansi = 1;
    kx_control.caller_flags = 0x44;   // bits 2 and 6
    kx_control.caller_flags2 = 0x05;  // bits 0 and 2
    kx_control.board_call_count = 1234;
    kx_control.caller_minutes_left = 42;
    kx_control.baud = 0;
  }
  // What the text drew on row 1, up to the first blank run of the row.
  std::string drawn(const char* input) {
    // A new page each time, so that the text starts on row 1 and nothing longer from an earlier
    // case remains behind it.
    phys_setup();
    kx_write_emulated(input, 0);
    std::string row = text(1);
    // Only blanks at the end are cut, so those inside "Jane Q Doe" stay. On a blank row
    // find_last_not_of gives npos, and npos + 1 wraps to 0, which returns an empty string.
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }
};

TEST_F(EmulatorCodes, InformationCodesShowTheCallersRecord) {
  static const struct {
    char code;
    const char* shown;
  } cases[] = {
      {'A', "Jane Q Doe"}, {'B', "Oslo"},       {'C', "secret"},    {'D', "555-0101"},
      {'E', "555-0202"},   {'F', "01-02-95"},   {'G', "23:59"},     {'H', "X-X-----"},
      {'I', "--------"},   {'K', "-------X"},   {'L', "4000000000"}, {'M', "12"},
      {'N', "345"},        {'O', "100"},        {'P', "77"},        {'Q', "3"},
      {'R', "300"},        {'S', "9"},          {'T', "900"},       {'U', "-5"},
      {'V', "24"},         {'W', "Jane"},       {'X', "ON"},        {'Y', "ON"},
      {'Z', "OFF"},        {'0', "ON"},         {'1', "OFF"},       {'2', "ON"},
      {'3', "JQ"},         {'4', "03-04-90"},   {'5', "05-06-70"},  {'6', "07-08-99"},
      {'8', "OFF"},        {'9', "3:9"},        {':', "300:900"},   {';', "ON"},
      {'7', ""},           {'a', ""},
  };
  for (const auto& c : cases) {
    // The brackets mark where the code's text begins and ends. A code that shows nothing, such as
    // 7 or a, must leave exactly "[]", with its code byte swallowed too.
    const char input[] = {'[', '\x06', c.code, ']', '\0'};
    EXPECT_EQ(drawn(input), std::string("[") + c.shown + "]") << "Ctrl-F " << c.code;
  }
}

TEST_F(EmulatorCodes, SystemCodes) {
  static const struct {
    char code;
    const char* shown;
  } cases[] = {
      {'A', "1234"}, {'B', "Bob"}, {'M', "-5"}, {'N', "00"}, {'O', "42"},
      {'Q', "42"},   {'R', "0"},   {'V', "04:30"}, {'C', ""}, {'z', ""},
  };
  for (const auto& c : cases) {
    const char input[] = {'[', '\x0b', c.code, ']', '\0'};
    EXPECT_EQ(drawn(input), std::string("[") + c.shown + "]") << "Ctrl-K " << c.code;
  }
}

// Sent raw, the codes are glyphs like any other byte; the code byte after
// them is plain text then.
TEST_F(EmulatorCodes, SentRawTheCodesAreGlyphs) {
  kx_control.send_files_raw = 1;
  // The literals are split because a hex escape takes in as many hex digits as follow: "\x06A"
  // would be one character, not Ctrl-F and an A.
  EXPECT_EQ(drawn("\x06" "A\x0b" "B\x01"), "\x06" "A\x0b" "B\x01");
}

TEST_F(EmulatorCodes, CtrlAWaitsForEnter) {
  static const struct {
    const char* name;
    const char* typed;
    const char* left;
  } cases[] = {
      {"Enter", "\r", ""},
      {"line feed", "\n", ""},
      {"other keys first are dropped", "ab\rc", "c"},
  };
  for (const auto& c : cases) {
    // The keys are queued beforehand because the wait happens inside drawn(), where the test can
    // no longer type.
    for (const char* key = c.typed; *key; ++key) fake.keyboard.push(static_cast<uint8_t>(*key));
    EXPECT_EQ(drawn("one\x01two"), "onetwo") << c.name;
    // With "ab\rc" the a and b are dropped, Enter ends the wait, and c must still be there for the
    // next reader.
    EXPECT_EQ(take_input(), c.left) << c.name;
  }
}

TEST_F(EmulatorCodes, ForwardedBytesLeaveOutTheCodes) {
  static const struct {
    const char* name;
    uint8_t raw;
    uint8_t to_caller;
    const char* input;
    int steps;
  } cases[] = {
      {"local only", 0, 0, "abc", 0},
      {"forwarded bytes go in one block", 0, 1, "abc", 2},
      {"an escape sequence is forwarded in the same block", 0, 1, "a\x1b[1mb", 2},
      {"raw: one block", 1, 1, "abc", 2},
      {"code bytes are not forwarded; the bytes before, the code's text and the bytes after are a block each",
       0, 1, "a\x06" "Ab", 6},
      {"Ctrl-K N the same", 0, 1, "\x0bN", 2},
  };
  for (const auto& c : cases) {
    kx_control.send_files_raw = c.raw;
    steps = 0;
    kx_write_emulated(c.input, c.to_caller);
    EXPECT_EQ(steps, c.steps) << c.name;
  }
}

// Ctrl-K X hangs up on the caller: the session ends with errorlevel 2.
TEST_F(EmulatorCodes, CtrlKXEndsTheCall) {
  int errorlevel = -1;
  try {
    kx_write_emulated("bye\x0bX", 0);
  } catch (const host::fake::ExitCalled& exit) {
    errorlevel = exit.code;
  }
  EXPECT_EQ(errorlevel, 2);
  EXPECT_EQ(kestrix::session_started, 0);
}

// What the caller gets when a code, a sequence or an AVATAR command is cut
// between two calls: the codes' bytes never, everything else as it stands.
TEST(EmulatorCodesOnTheWire, CutBetweenCallsTheCodesStillStayWithTheDoor) {
  static const struct {
    const char* name;
    std::vector<std::string> pieces;
    std::string wire;
  } cases[] = {
      {"an information code", {"a\x06", "Wb"}, "aJaneb"},
      {"a system code", {"x\x0b", "Ny"}, "x00y"},
      {"a code whose letter is an ESC", {"p\x06", "\x1b[1mq"}, "p[1mq"},
      {"a sequence", {"\x1b", "[1", ";33mZ"}, "\x1b[1;33mZ"},
      {"an AVATAR command", {"\x16", "\x01", "\x1e" "Z"}, "\x16\x01\x1e" "Z"},
  };
  for (const auto& c : cases) {
    harness::RemoteSession session(harness::Driver::kFossil, [] {
      kx_control.status_line_on = 0;
      kx_control.inhibit_flags |= KX_INHIBIT_TIME_LIMIT;
    });
    kx_control.send_files_raw = 0;
    std::strcpy(kx_control.caller_name, "Jane Q Doe");
    kestrix::emulator_reset();
    const size_t before = session.caller_got().size();  // the terminal probe
    for (const std::string& piece : c.pieces) kx_write_emulated(piece.c_str(), 1);
    EXPECT_EQ(session.caller_got().substr(before), c.wire) << c.name;
  }
}

// The escape sequence arrives over several calls, so the emulator must keep its state between
// them. Ctrl-Y (0x19) repeats the next character by the count after it, here three dashes. Bold
// adds 8 to red's 4, which gives attribute 0x0C.
TEST_F(EmulatorCodes, OneCharacterAtATime) {
  for (const char ch : std::string("\x1b[1;31mZ\x19-\x03")) kx_write_emulated_char(ch);
  EXPECT_EQ(text(1, 1, 4), "Z---");
  EXPECT_EQ(attribute(1, 1), 0x0C);
}

}  // namespace
