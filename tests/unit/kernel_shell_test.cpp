// The sysop's shell key: the log events, the hooks, the texts, the program
// it runs, and the chat key pressed while a shell hook runs.
#include <string>
#include <vector>

#include "kernel_test_fixture.h"

namespace {

using kernel_test::KernelTest;
using kernel_test::record;

// The scan code 0x24 sits in the high byte and the character byte is 0, the same value the key
// code tests expect for Alt-J.
constexpr uint16_t kAltJ = 0x2400;

// With both shell variables unset and the inactivity limit at 0, a test starts neutral and sets
// only what it needs. The base SetUp runs first because it resets the record and installs the
// default hooks.
class KernelShell : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    kx_control.inactivity_seconds = 0;
    fake.process.env.erase("COMSPEC");
    fake.process.env.erase("SHELL");
  }
};

std::vector<std::string> order;
void before_shell() { order.push_back("before"); }
void after_shell() { order.push_back("after"); }
// Takes the place of the fixture's record_event, so events and hook calls land in one list and
// their relative order can be compared.
bool ordered_event(int index) {
  order.push_back("event " + std::to_string(index));
  return true;
}

TEST_F(KernelShell, TheShellRunsOnTheConsoleBetweenItsHooksAndEvents) {
  static const struct {
    const char* name;
    const char* comspec;  // null: unset
    const char* shell;
    const char* runs;
  } cases[] = {
      {"COMSPEC first", "/bin/sh", "/no/such/shell", "/bin/sh"},
      {"then the sysop's shell", nullptr, "/bin/sh", "/bin/sh"},
      {"else the POSIX shell", nullptr, nullptr, "/bin/sh"},
  };
  for (const auto& c : cases) {
    order.clear();
    fake.process.spawned.clear();
    // Without erasing both, the third case would still see the SHELL value set by the second.
    fake.process.env.erase("COMSPEC");
    fake.process.env.erase("SHELL");
    if (c.comspec) fake.process.env["COMSPEC"] = c.comspec;
    if (c.shell) fake.process.env["SHELL"] = c.shell;
    kestrix::log_event_hook = ordered_event;
    kx_control.before_shell_hook = before_shell;
    kx_control.after_shell_hook = after_shell;
    fake.keyboard.push(kAltJ);
    kx_poll();
    EXPECT_EQ(order, (std::vector<std::string>{"event 6", "before", "after", "event 7"})) << c.name;
    // An assertion, not an expectation, because the next lines read element 0.
    ASSERT_EQ(fake.process.spawned.size(), 1u) << c.name;
    EXPECT_EQ(fake.process.spawned[0].path, c.runs) << c.name;
    EXPECT_TRUE(fake.process.spawned[0].on_console) << c.name;  // run as the sysop's shell
    EXPECT_EQ(kestrix::sysop_shell_active, 0) << c.name;
  }
}

TEST_F(KernelShell, TheCallerIsAskedToWaitAndThankedAfter) {
  kx_control.caller_ansi = 0;
  phys_clear_window();
  fake.keyboard.push(kAltJ);
  kx_poll();
  // The screen is put back after the shell; the texts come before and
  // after it.
  std::string shown;
  // Joins 23 rows of 80 cells into one string of 1840 characters, so the search does not depend on
  // which row holds a text.
  for (int row = 1; row <= 23; ++row) shown += text(row);
  EXPECT_NE(shown.find("Please wait a moment..."), std::string::npos);
  EXPECT_NE(shown.find("...Thanks for waiting"), std::string::npos);
}

TEST_F(KernelShell, TheShellKeyIsIgnoredWhileAShellHookRuns) {
  // The hook polls from inside the outer poll. If the nested key were obeyed, the hook would be
  // entered again and push yet another key.
  kx_control.before_shell_hook = [] {
    kernel_test::fake_keyboard->push(kAltJ);
    kx_poll();
  };
  fake.keyboard.push(kAltJ);
  kx_poll();
  EXPECT_EQ(fake.process.spawned.size(), 1u);
}

TEST_F(KernelShell, TheChatKeyDuringABeforeShellHookActsAfterTheShell) {
  static const struct {
    const char* name;
    int presses;
    std::vector<int> events;
  } cases[] = {
      {"once: the chat follows the shell", 1, {6, 7, 9, 10}},
      {"twice: no chat", 2, {6, 7}},
  };
  for (const auto& c : cases) {
    record.events.clear();
    // Static, so that the captureless lambdas used as plain function hooks can reach them. Their
    // initialisers run only once, hence the assignments for each case.
    static int presses = 0;
    static bool chat_during_hook = false;
    presses = c.presses;
    chat_during_hook = false;
    kx_control.before_shell_hook = [] {
      for (int i = 0; i < presses; ++i) kernel_test::fake_keyboard->push(kernel_test::kAltC);
      kx_poll();  // the hook writes or waits: the kernel runs
      // Sampled inside the hook, because a chat may already be over when the outer poll returns.
      chat_during_hook = kx_control.chat_active != 0;
    };
    // ESC for the chat, should one start.
    kx_control.after_shell_hook = [] { record.script = {'o', 'k', kernel_test::kEscape}; };
    // The feeder now waits until the keyboard queue and the input buffer are empty before pushing
    // the next key, so o, k and ESC arrive singly.
    record.typing = true;
    fake.keyboard.push(kAltJ);
    kx_poll();
    EXPECT_FALSE(chat_during_hook) << c.name;
    EXPECT_EQ(record.events, c.events) << c.name;
    // When no chat starts, scripted keys may remain in the script, the keyboard queue or the input
    // buffer; all three are emptied.
    record.script.clear();
    fake.keyboard.flush();
    take_input();
  }
}

// The sysop spends 150 seconds in the shell.
class SlowShell : public host::fake::FakeProcess {
 public:
  explicit SlowShell(host::fake::FakeClock& clock) : clock_(clock) {}
  int spawn(const host::SpawnRequest& request, int* exit_code) override {
    // Moves the test's own clock by 150,000 ms before the base class handles the spawn, so the
    // kernel finds the time gone when the call returns.
    clock_.advance_ms(150 * 1000);
    return FakeProcess::spawn(request, exit_code);
  }

 private:
  host::fake::FakeClock& clock_;
};

TEST_F(KernelShell, TimeInTheShellIsNotChargedAndTheIdleClockStartsAfresh) {
  SlowShell slow(fake.clock);
  const host::Services previous = host::install(host::Services{.process = &slow});
  kx_control.caller_minutes_left = 30;
  kx_control.inactivity_seconds = 200;
  step_at(0);
  fake.keyboard.push(kAltJ);
  step_at(10);
  // The shell starts at second 10 and ends at 160. The minute due at 60 moves by the 150 seconds
  // away, to 210, so the step at 209 falls one second short of it.
  EXPECT_EQ(kestrix::next_minute_time, start_ + 60 + 150);
  // Idle time counts from 160, which makes it 49 seconds at step 209. Counted from the start it
  // would be 209, past the limit of 200.
  EXPECT_EQ(kestrix::last_activity_time, start_ + 160);
  // 50 seconds later neither a minute nor the caller's idle time is up.
  step_at(210 - 1);
  EXPECT_EQ(kx_control.caller_minutes_left, 30);
  EXPECT_TRUE(record.texts.empty());
  // The local process object dies with this test body, while the fixture lives on, so the earlier
  // services must be back first.
  host::install(previous);
}

}  // namespace
