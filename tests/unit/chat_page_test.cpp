// Paging the sysop: the paging hours, the refusal, the reason line, the
// ringing and the sysop's answer.
#include <algorithm>
#include <string>

#include "kernel_test_fixture.h"

namespace {

using kernel_test::KernelTest;
using kernel_test::keys_of;
using kernel_test::record;

// Times are minutes since midnight, so 480 is 08:00 and 1320 is 22:00. The start belongs to the
// hours and the end does not: 1319 rings, 1320 is refused. A start later than the end spans
// midnight, which leaves 480 up to 1319 outside. Equal times leave no minute outside.
TEST(PagingHours, DaytimeOvernightAndAlwaysHours) {
  static const struct {
    const char* name;
    // The row gives the minute last, but the function takes it first.
    uint16_t start, end, minute;
    bool outside;
  } cases[] = {
      {"day: 21:59 rings", 480, 1320, 21 * 60 + 59, false},
      {"day: 22:00 refused", 480, 1320, 22 * 60, true},
      {"day: 08:00 rings", 480, 1320, 8 * 60, false},
      {"day: 07:59 refused", 480, 1320, 7 * 60 + 59, true},
      {"night: 23:00 rings", 1320, 480, 23 * 60, false},
      {"night: 07:59 rings", 1320, 480, 7 * 60 + 59, false},
      {"night: 12:00 refused", 1320, 480, 12 * 60, true},
      {"night: 08:00 refused", 1320, 480, 8 * 60, true},
      {"equal: always", 600, 600, 3 * 60, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kestrix::chat::outside_paging_hours(c.minute, c.start, c.end), c.outside) << c.name;
  }
}

// Starts each test at noon, inside the paging hours. A test scripts its keys beforehand, because
// kx_page_sysop returns only when the page is over; the screen, the events and the control block
// are looked at afterwards.
class ChatPage : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    kx_control.inactivity_seconds = 0;
    at(12, 0);
    // Keys are typed one at a time, as the door takes them; the clock
    // moves on as steps run, so that rings are about a second apart.
    record.typing = true;
    record.step_advance_ms = 100;
  }
  // The kernel's clocks are started again from the fake clock's new seconds, so the time must be
  // set first.
  void at(int hour, int minute) {
    fake.clock.set_local({2001, 5, 6, hour, minute, 0, 0});
    kestrix::kernel_start_clocks(fake.clock.seconds());
  }
  // The user area's text, rows joined by newlines, trailing blanks cut.
  std::string screen() {
    std::string all;
    for (int row = 1; row <= 23; ++row) {
      std::string line = text(row);
      // For a row of blanks find_last_not_of gives npos, and adding 1 wraps it to 0, so the whole
      // row is cut.
      line.erase(line.find_last_not_of(' ') + 1);
      all += line + "\n";
    }
    return all;
  }
};

// Mode 0 refuses even at noon, mode 1 rings even at night, and mode 2 goes by the hours, where
// 21:59 is minute 1319 and still rings.
TEST_F(ChatPage, ModesAndHoursRefuseOrRing) {
  static const struct {
    const char* name;
    uint8_t mode;
    int hour, minute;
    bool refused;
  } cases[] = {
      {"mode 2 within the hours", 2, 21, 59, false},
      {"mode 2 at the end of the hours", 2, 22, 0, true},
      {"mode 1 at night", 1, 3, 0, false},
      {"mode 0 at noon", 0, 12, 0, true},
  };
  for (const auto& c : cases) {
    kx_control.paging_mode = c.mode;
    at(c.hour, c.minute);
    EXPECT_EQ(kestrix::chat::paging_refused(static_cast<uint16_t>(c.hour * 60 + c.minute)),
              c.refused)
        << c.name;
  }
}

TEST_F(ChatPage, OutsideTheHoursTheCallerIsToldAndWaitsForEnter) {
  at(23, 0);
  record.script = keys_of("x\r");  // only Enter ends the wait
  kx_page_sysop();
  const std::string shown = screen();
  EXPECT_NE(shown.find("Sorry, the system operator is not available at this time."),
            std::string::npos);
  EXPECT_NE(shown.find("Press [Enter] to continue"), std::string::npos);
  EXPECT_TRUE(record.events.empty());
  EXPECT_EQ(kx_control.page_count, 0);
  // Both keys were taken, so the x was read and did not end the wait.
  EXPECT_TRUE(record.script.empty());
}

TEST_F(ChatPage, ABlankReasonCancelsThePage) {
  record.script = keys_of("\r");
  kx_page_sysop();
  EXPECT_TRUE(record.events.empty());
  EXPECT_EQ(kx_control.caller_wants_chat, 0);
  EXPECT_EQ(kx_control.page_count, 0);
}

// The frame is 79 columns wide, 77 line characters and two brackets. Enter on the blank reason
// cancels the page, so neither row rings.
TEST_F(ChatPage, TheReasonLineIsFramedForTheCallersTerminal) {
  static const struct {
    const char* name;
    uint8_t ansi;
    char line;
  } cases[] = {{"ANSI: box drawing", 1, '\xC4'}, {"plain: hyphens", 0, '-'}};
  for (const auto& c : cases) {
    kx_control.caller_ansi = c.ansi;
    record.script = keys_of("\r");
    kx_page_sysop();
    const std::string frame = "[" + std::string(77, c.line) + "]";
    EXPECT_NE(screen().find(frame), std::string::npos) << c.name;
  }
}

TEST_F(ChatPage, UnansweredItRingsOncePerSecondThenGivesUp) {
  kx_control.page_duration = 3;
  // The first Enter ends the reason, the second answers the prompt after the page has given up.
  record.script = keys_of("Printer is on fire\r\r");
  kx_page_sysop();
  // An assertion that stops the test, because the next line reads the first entry.
  ASSERT_EQ(record.event_ms.size(), 1u);
  const int64_t took = fake.clock.now_ms() - record.event_ms[0];

  EXPECT_STREQ(kx_control.chat_reason, "Printer is on fire");
  EXPECT_EQ(kx_control.caller_wants_chat, 1);
  EXPECT_EQ(kx_control.page_count, 1);
  // Event 8 comes with the page; 9 and 10 follow only when a chat takes place, as in the next
  // test.
  EXPECT_EQ(record.events, (std::vector<int>{8}));
  EXPECT_NE(screen().find("Paging system operator for chat... No response."), std::string::npos);
  EXPECT_NE(screen().find("Press [Enter] to continue"), std::string::npos);
  // Three rings of more than 18 ticks each, and the Enter prompt, in steps
  // that each move the fake clock 100 ms.
  EXPECT_GE(took, 3 * 19 * 1000 / 182 * 10);
  EXPECT_LT(took, 4700);
  EXPECT_TRUE(record.script.empty());
}

TEST_F(ChatPage, TheSysopAnswersWithTheChatKeyAndThePageStops) {
  kx_control.page_duration = 15;
  record.script = keys_of("Hello\r");
  // The sysop answers during the second ring and ends the chat at once.
  record.on_step = [] {
    static bool answered = false;
    // The flag is static and outlives the test, so it is cleared while no event has come yet, in
    // case the test runs again in the same process.
    if (record.events.empty()) answered = false;
    if (answered || record.event_ms.empty()) return;
    // Rings are about a second apart, so 1500 ms after the page event falls within the second one.
    if (kernel_test::fake_clock->now_ms() < record.event_ms[0] + 1500) return;
    answered = true;
    record.script = {kernel_test::kAltC, 'h', 'i', kernel_test::kEscape};
  };
  kx_page_sysop();
  EXPECT_EQ(record.events, (std::vector<int>{8, 9, 10}));
  const std::string shown = screen();
  EXPECT_EQ(shown.find("No response"), std::string::npos);
  EXPECT_NE(shown.find("Chat mode ended."), std::string::npos);
  EXPECT_EQ(kx_control.caller_wants_chat, 0);
  EXPECT_EQ(kx_control.chat_active, 0);
  // Far fewer than 15 dots went out.
  EXPECT_LT(std::count(shown.begin(), shown.end(), '.'), 10);
}

// The page is not answered, so the second Enter is for the closing prompt. The status page is read
// after the return and is still 7 then.
TEST_F(ChatPage, APagingStatusPageIsShownWhileRinging) {
  kx_control.page_duration = 1;
  kx_control.paging_status_page = 7;
  record.script = keys_of("Hi\r\r");
  kx_page_sysop();
  EXPECT_EQ(kestrix::status_page_now, 7);
}

}  // namespace
