// The chat: both sides' colours, word wrap at the right margin, the ways it
// ends, its hooks, and the caller's time standing still.
#include <string>
#include <vector>

#include "kernel_test_fixture.h"

namespace {

using kernel_test::KernelTest;
using kernel_test::keys_of;
using kernel_test::record;

class ChatTalk : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    phys_clear_window();
    // As a person types: each key once the chat has taken the last, so
    // that ESC does not overtake the text.
    record.typing = true;
  }
  // The sysop presses Alt-C, the script is typed, ESC ends the chat.
  void chat_with(const std::string& typed) {
    record.script = keys_of(typed);
    record.script.push_front(kernel_test::kAltC);
    record.script.push_back(kernel_test::kEscape);
    kx_poll();
  }
  // Rows of the user area after the chat's opening text (rows 4 on).
  std::string row_text(int row) {
    std::string line = text(row);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  }
};

// The opening text leaves the cursor on row 4; typing starts there.
constexpr int kFirstRow = 4;

TEST_F(ChatTalk, TheSeventySixthCharacterWrapsTheLine) {
  const std::string a60(60, 'a');
  const std::string b15 = "bcdefghijklmnop";
  static const struct {
    const char* name;
    std::string typed;
    std::string first_row, second_row;
  } cases[] = {
      {"the word in progress moves down", a60 + " " + b15 + "q", a60, b15 + "q"},
      {"a blank as the 76th character ends the line", std::string(75, 'x') + " y",
       std::string(75, 'x'), "y"},
      {"a word of 70 or more stays and the line ends", std::string(76, 'z') + "w",
       std::string(76, 'z'), "w"},
      {"a new line starts the count again", "abc\r" + std::string(75, 'c') + "d",
       "abc", std::string(75, 'c') + "d"},
  };
  for (const auto& c : cases) {
    phys_clear_window();
    chat_with(c.typed);
    EXPECT_EQ(row_text(kFirstRow), c.first_row) << c.name;
    EXPECT_EQ(row_text(kFirstRow + 1), c.second_row) << c.name;
  }
}

TEST_F(ChatTalk, BackspaceRubsOutAndMovesTheMarginBack) {
  // 76 characters with one rubbed out leave 75 on the line: no wrap yet.
  chat_with(std::string(70, 'k') + "\b" + std::string(6, 'm'));
  EXPECT_EQ(row_text(kFirstRow), std::string(69, 'k') + std::string(6, 'm'));
  EXPECT_EQ(row_text(kFirstRow + 1), "Chat mode ended.");
}

TEST_F(ChatTalk, EachSideTypesInItsOwnColour) {
  kx_control.chat_sysop_colour = 0x0C;
  kx_control.chat_caller_colour = 0x0F;
  // The caller's bytes come from the line, which a local session does not
  // have: once the sysop's S is on the screen, the caller's C goes into the
  // input buffer as the kernel puts it there; once that is shown, ESC.
  static int stage = 0;
  stage = 0;
  record.on_step = [] {
    const uint8_t* row = phys_buffer + (kFirstRow - 1) * 160;
    if (stage == 0 && row[0] == 'S') {
      kestrix::input_buffer_put('C', kestrix::kKeyFromCaller);
      kestrix::kernel::kernel_state.last_key_source = kestrix::kKeyFromCaller;
      stage = 1;
    } else if (stage == 1 && row[2] == 'C') {
      kernel_test::fake_keyboard->push(kernel_test::kEscape);
      stage = 2;
    }
  };
  record.script = {kernel_test::kAltC, 'S'};
  kx_poll();
  EXPECT_EQ(row_text(kFirstRow), "SC");
  EXPECT_EQ(attribute(1, kFirstRow), 0x0C);
  EXPECT_EQ(attribute(2, kFirstRow), 0x0F);
}

TEST_F(ChatTalk, TheChatKeyOrEscapeEndsIt) {
  static const struct {
    const char* name;
    uint16_t key;
  } cases[] = {{"Alt-C", kernel_test::kAltC}, {"ESC", kernel_test::kEscape}};
  for (const auto& c : cases) {
    record.events.clear();
    record.script = {kernel_test::kAltC, 'o', 'k', c.key};
    kx_poll();
    EXPECT_EQ(kx_control.chat_active, 0) << c.name;
    EXPECT_EQ(record.events, (std::vector<int>{9, 10})) << c.name;
    EXPECT_TRUE(take_input().empty()) << c.name;  // the ending key is no input
  }
}

// The step that takes the ending key ends the chat there: no wait comes
// between it and the closing text, since nothing would wake that wait
// before the next due moment, a minute off during a chat.
TEST_F(ChatTalk, TheEndingKeyEndsItWithoutAnotherWait) {
  static const struct {
    const char* name;
    uint16_t key;
  } cases[] = {{"Alt-C", kernel_test::kAltC}, {"ESC", kernel_test::kEscape}};
  static uint16_t ending_key = 0;
  static int waits_before = 0;
  static int waits_at_key = -1;
  static int64_t key_ms = 0;
  static host::fake::FakeClock* clock = nullptr;
  static int* waits = nullptr;
  clock = &fake.clock;
  waits = &fake.idle.waits;
  for (const auto& c : cases) {
    ending_key = c.key;
    waits_before = fake.idle.waits;
    waits_at_key = -1;
    // Once the chat has waited for a key, the sysop presses the ending one.
    record.on_step = [] {
      if (!kx_control.chat_active || waits_at_key >= 0 || *waits == waits_before) return;
      kernel_test::fake_keyboard->push(ending_key);
      waits_at_key = *waits;
      key_ms = clock->now_ms();
    };
    record.events.clear();
    fake.keyboard.push(kernel_test::kAltC);
    kx_poll();
    ASSERT_GE(waits_at_key, 0) << c.name;
    EXPECT_EQ(kx_control.chat_active, 0) << c.name;
    EXPECT_EQ(record.events, (std::vector<int>{9, 10})) << c.name;
    EXPECT_EQ(fake.idle.waits, waits_at_key) << c.name << ": a wait after the chat had ended";
    EXPECT_EQ(fake.clock.now_ms(), key_ms) << c.name;
  }
  record.on_step = nullptr;
}

TEST_F(ChatTalk, TenMinutesOfChatCostTheCallerNoTime) {
  kx_control.inactivity_seconds = 0;
  kx_control.caller_minutes_left = 20;
  record.step_advance_ms = 1000;
  static int steps = 0;
  steps = 0;
  record.on_step = [] {
    if (++steps == 600) kernel_test::fake_keyboard->push(kernel_test::kEscape);
  };
  fake.keyboard.push(kernel_test::kAltC);
  kx_poll();
  EXPECT_GE(fake.clock.seconds() - start_, 600);
  EXPECT_EQ(kx_control.caller_minutes_left, 20);
  EXPECT_EQ(kx_control.chat_active, 0);
}

TEST_F(ChatTalk, ABeforeChatHookMayCallTheChatOff) {
  kx_control.before_chat_hook = [] { kx_control.chat_active = 0; };
  kx_control.caller_wants_chat = 1;
  fake.keyboard.push(kernel_test::kAltC);
  kx_poll();
  EXPECT_TRUE(record.events.empty());
  EXPECT_EQ(kx_control.caller_wants_chat, 0);
  EXPECT_EQ(row_text(1), "");  // no opening text
}

TEST_F(ChatTalk, TheChatKeyDuringAChatHookActsOnlyAfterTheHook) {
  // The kernel runs during the before-chat hook, but the chat key only
  // notes a request. Once: the request acts after the hook and ends the
  // chat just begun, before anything is typed. Twice: the request cancels
  // itself and the chat goes on until ESC.
  static const struct {
    const char* name;
    int presses;
    const char* typed;  // shown in the chat
  } cases[] = {{"once", 1, ""}, {"twice", 2, "ok"}};
  for (const auto& c : cases) {
    phys_clear_window();
    record.events.clear();
    static int presses = 0;
    static bool active_during_hook = false;
    presses = c.presses;
    kx_control.before_chat_hook = [] {
      for (int i = 0; i < presses; ++i) kernel_test::fake_keyboard->push(kernel_test::kAltC);
      kx_poll();
      active_during_hook = kx_control.chat_active != 0;
      record.script = {'o', 'k', kernel_test::kEscape};
    };
    fake.keyboard.push(kernel_test::kAltC);
    kx_poll();
    EXPECT_TRUE(active_during_hook) << c.name;
    EXPECT_EQ(record.events, (std::vector<int>{9, 10})) << c.name;
    EXPECT_EQ(row_text(kFirstRow), c.typed) << c.name;
    take_input();
    record.script.clear();
    fake.keyboard.flush();
  }
}

}  // namespace
