// Input: keys taken from the input buffer (as the kernel leaves them there),
// edited lines with their echo on the local screen, choices, and flushing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "door/plat/plat.h"
#include "door/term/input.h"
#include "door/term/input_buffer.h"
#include "output_test_fixture.h"

namespace {

using kestrix::input_buffer_put;
using kestrix::kKeyFromCaller;
using kestrix::kKeyFromLocal;
using term_test::TermTest;

// Puts the keys in the buffer as if they came from one side. The cast keeps bytes above 0x7F, such
// as 0xE9, from turning negative. A failed assertion leaves only this helper, not the test that
// called it.
void type(const std::string& keys, uint8_t source = kKeyFromCaller) {
  for (const char key : keys) ASSERT_TRUE(input_buffer_put(static_cast<uint8_t>(key), source));
}

using ReadKey = TermTest;

TEST_F(ReadKey, NoWaitWithNothingTypedReturnsZeroAfterOneStep) {
  // Steps can be checked only when the kernel runs the counting hook; the returned 0 is checked
  // either way.
  const bool counting = kernel_counts_steps();
  EXPECT_EQ(kx_read_key(0), 0);
  if (counting) {
    EXPECT_EQ(steps, 1);
  }
}

TEST_F(ReadKey, KeysComeInOrderAndTellTheirSource) {
  ASSERT_TRUE(input_buffer_put('a', kKeyFromCaller));
  ASSERT_TRUE(input_buffer_put(0, kKeyFromLocal));  // cursor left: 0, then its scan code
  ASSERT_TRUE(input_buffer_put(0x4B, kKeyFromLocal));
  ASSERT_TRUE(input_buffer_put('b', kKeyFromCaller));
  static const struct {
    uint8_t key, local;
  } expected[] = {{'a', 0}, {0, 1}, {0x4B, 1}, {'b', 0}};
  for (const auto& e : expected) {
    // These reads wait for a key, so the 0 in second place is a real key byte and not the answer
    // for an empty buffer.
    EXPECT_EQ(kx_read_key(1), e.key);
    EXPECT_EQ(kx_control.last_key_was_local, e.local) << "key " << int{e.key};
  }
}

TEST_F(ReadKey, WaitingGivesTheProcessorAway) {
  ASSERT_TRUE(kernel_counts_steps()) << "kx_poll no longer runs kernel_step_hook, which these steps are counted by";
  step_action = [] {
    if (steps == 3) input_buffer_put('k', kKeyFromCaller);  // the caller types during the third step
  };
  EXPECT_EQ(kx_read_key(1), 'k');
  EXPECT_EQ(steps, 3);
  // Steps 1 and 2 find no key and each is followed by one idle call; step 3 brings the key, so no
  // third call is made.
  EXPECT_EQ(std::count(fake.multitasker.calls.begin(), fake.multitasker.calls.end(), "dos_idle"), 2);
}

using ReadLine = TermTest;

// The first case, traced: 1 and 2 are taken, a is out of range, 3, 4 and 5 fill the line and 6 is
// dropped. The backspace removes 5, which makes room for 7 and gives 12347.
TEST_F(ReadLine, EditingAndEcho) {
  static const struct {
    const char* name;
    const char* keys;
    // Counts characters without the closing zero, so the buffer needs one byte more than this.
    uint16_t max_length;
    uint8_t lowest, highest;
    const char* line;
    // Differs from the line where a backspace was stored as a character: on screen it leaves no
    // mark, and x lands in column 1.
    const char* echo;  // row 1 afterwards
  } cases[] = {
      {"digits only, five at most, one rubbed out", "12a3456\b7\r", 5, '0', '9', "12347", "12347"},
      {"backspace first echoes nothing", "\b\bok\r", 10, ' ', '~', "ok", "ok"},
      {"backspace in the range with nothing entered is a character", "\bx\r", 10, 8, 'z', "\bx",
       "x"},
      {"backspace rubs out even when in the range", "ab\b\r", 10, 8, 'z', "a", "a"},
      {"full line ignores the rest", "abcdef\r", 3, 'a', 'z', "abc", "abc"},
      {"no room at all", "abc\r", 0, 'a', 'z', "", ""},
      {"just enter", "\r", 10, ' ', '~', "", ""},
      {"range compared as unsigned bytes", "a\xe9\x82\r", 10, 0x80, 0xFF, "\xe9\x82", "\xe9\x82"},
      {"carriage return ends the line even inside the range", "ab\rcd", 10, 1, 0xFF, "ab", "ab"},
  };
  for (const auto& c : cases) {
    phys_setup();
    // Keys that one case left unread must not become the start of the next line.
    kestrix::input_buffer_flush();
    type(c.keys);
    char buffer[16];
    // Filled with x so that a missing closing zero shows up as stray letters, above all in the
    // cases whose line is empty.
    std::memset(buffer, 'x', sizeof buffer);

    kx_read_line(buffer, c.max_length, c.lowest, c.highest);

    EXPECT_EQ(std::string(buffer), c.line) << c.name;
    EXPECT_EQ(trimmed(1), c.echo) << c.name;
    EXPECT_EQ(cursor(), std::make_pair(1, 2)) << c.name << ": the line ends with \\n\\r";
  }
}

TEST_F(ReadLine, SysopAndCallerKeysEchoAlike) {
  ASSERT_TRUE(input_buffer_put('h', kKeyFromLocal));
  ASSERT_TRUE(input_buffer_put('i', kKeyFromCaller));
  ASSERT_TRUE(input_buffer_put('\r', kKeyFromLocal));
  char buffer[8];
  kx_read_line(buffer, 7, ' ', '~');
  EXPECT_EQ(std::string(buffer), "hi");
  EXPECT_EQ(trimmed(1), "hi");
  // The flag describes the last key taken, here the local Enter, and not the line as a whole.
  EXPECT_EQ(kx_control.last_key_was_local, 1);
}

TEST_F(ReadLine, NullBufferTakesNoKey) {
  type("abc\r");
  kx_read_line(nullptr, 5, ' ', '~');
  EXPECT_EQ(kx_control.last_error, KX_ERR_NULL_PARAMETER);
  // Reading a, the first key typed, proves that the refused call took nothing from the buffer.
  EXPECT_EQ(kx_read_key(0), 'a');
  EXPECT_EQ(trimmed(1), "");
}

using ReadChoice = TermTest;

TEST_F(ReadChoice, AnswerInTheCaseOfTheChoices) {
  static const struct {
    const char* name;
    const char* choices;
    // A std::string with an explicit length, because the cursor key starts with a zero byte that
    // would end a plain literal.
    std::string keys;
    // The character as written in the choices, not as typed: n against "yN" answers N.
    char answer;
    // For "ny" the n already answers, so the y stays behind and 1 key is left. In the cursor case
    // the leading 0 must not match the zero that ends the choices; it is dropped, and 0x4B then
    // matches K.
    size_t keys_left;
  } cases[] = {
      {"lower-case key, upper-case choice", "yN", "n", 'N', 0},
      {"upper-case key, upper-case choice", "yN", "N", 'N', 0},
      {"upper-case key, lower-case choice", "yN", "Y", 'y', 0},
      {"keys that match nothing are dropped", "yN", "xq\ry", 'y', 0},
      {"only the keys up to the answer are taken", "yN", "ny", 'N', 1},
      {"cursor left: 0 then its scan code, K", "YNK", std::string("\0\x4b", 2), 'K', 0},
      {"first match of several", "aA", "A", 'a', 0},
  };
  for (const auto& c : cases) {
    phys_setup();
    kestrix::input_buffer_flush();
    for (const char key : c.keys) ASSERT_TRUE(input_buffer_put(static_cast<uint8_t>(key), kKeyFromLocal));

    EXPECT_EQ(kx_read_choice(c.choices), c.answer) << c.name;

    // Emptying the buffer directly counts what the choice left there, without going through the
    // read calls under test.
    size_t left = 0;
    uint8_t key = 0, source = 0;
    while (kestrix::input_buffer_take(&key, &source)) ++left;
    EXPECT_EQ(left, c.keys_left) << c.name;
    EXPECT_EQ(trimmed(1), "") << c.name << ": nothing is echoed";
  }
}

using FlushInput = TermTest;

TEST_F(FlushInput, DiscardsSysopAndCallerKeys) {
  const bool counting = kernel_counts_steps();
  type("abc", kKeyFromCaller);
  type("de", kKeyFromLocal);
  // One call must clear keys from both sides, and it runs a single kernel step to do so.
  kx_flush_input();
  if (counting) {
    EXPECT_EQ(steps, 1);
  }
  EXPECT_TRUE(kestrix::input_buffer_empty());
  EXPECT_EQ(kx_read_key(0), 0);
}

}  // namespace

// The application's yield returns at once; the library's timed waits sleep
// through the idle wait, so a loop on its own clock takes its own time.
using TimedWaits = TermTest;

TEST_F(TimedWaits, AYieldReturnsAtOnceAndTheTimedWaitsSleepTheirTime) {
  // Time is read from the fake clock, so these limits do not depend on how fast the machine runs
  // the test.
  const int64_t started = fake.clock.now_ms();
  for (int pass = 0; pass < 100; ++pass) kx_yield_cpu();
  EXPECT_EQ(fake.clock.now_ms(), started) << "kx_yield_cpu never waits on its own";

  static const struct {
    const char* name;
    void (*wait)();
  } waits[] = {
      {"kx_wait_for_key", [] { EXPECT_EQ(kx_wait_for_key(100), 0); }},
      {"kx_sleep", [] { kx_sleep(100); }},
  };
  for (const auto& w : waits) {
    const int64_t before = fake.clock.now_ms();
    w.wait();
    EXPECT_GE(fake.clock.now_ms() - before, 100) << w.name;
    // With the check above, a wait of 100 ms has to end between 100 and 199 ms; one rounded up to
    // a whole second would fail here.
    EXPECT_LT(fake.clock.now_ms() - before, 200) << w.name << ": not up to the next second";
  }
}

TEST_F(TimedWaits, AKeyEndsTheWaitAndASleepLeavesItForTheNextRead) {
  type("k");
  // The sleep must neither take k nor drop it, since the next wait has to return it.
  kx_sleep(50);
  EXPECT_EQ(kx_wait_for_key(1000), 'k') << "kept through the sleep";
  // Taken after the sleep, so that its 50 ms do not count towards the wait measured below.
  const int64_t before = fake.clock.now_ms();
  type("x", kKeyFromLocal);
  EXPECT_EQ(kx_wait_for_key(60000), 'x');
  EXPECT_EQ(kx_control.last_key_was_local, 1);
  EXPECT_LT(fake.clock.now_ms() - before, 1000) << "a waiting key ends the wait at once";
}
