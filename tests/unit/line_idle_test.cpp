// The idle wait and the open lines: it wakes for caller input, does not
// spin on input nobody takes, and keeps queued output moving while it sleeps.
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "host/clock.h"
#include "host/idle.h"
#include "pty_pair.h"

namespace host {
namespace {

using test::elapsed_ms;
using test::PtyPair;
using test::write_fd;

// Far longer than any wake should take; a wait that runs this long missed
// its wake-up.
constexpr int kLongWaitMs = 10000;

using LineIdleTest = test::SocketLineTest;

// Waiting until due sleeps until the moment someone said, not in slices.
// Lower bounds are what must hold; the upper ones only catch a wait that
// never ended.
TEST_F(LineIdleTest, WaitingUntilDueSleepsUntilTheMomentGiven) {
  static const struct {
    const char* name;
    int64_t due_in_ms;  // INT64_MAX: nothing said
    int64_t at_least_ms;
    int64_t below_ms;
  } cases[] = {
      {"due in 300 ms", 300, 250, kLongWaitMs / 2},
      {"already due", -100, 0, kLongestSleepMs / 2},
  };
  for (const auto& c : cases) {
    if (c.due_in_ms != INT64_MAX) idle().due_at(clock().now_ms() + c.due_in_ms);
    const auto start = std::chrono::steady_clock::now();
    idle().wait(kUntilDue);
    const int64_t waited = elapsed_ms(start);
    EXPECT_GE(waited, c.at_least_ms) << c.name;
    EXPECT_LT(waited, c.below_ms) << c.name;
  }
}

// With nothing due, a door at a prompt sleeps on past the once-a-second
// look it used to take: until the caller types (here after 1.5 s), or
// kLongestSleepMs at most.
TEST_F(LineIdleTest, NothingDueSleepsUntilTheCallerTypes) {
  std::thread caller([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    write_fd(pair_[1], "k");
  });
  const auto start = std::chrono::steady_clock::now();
  idle().wait(kUntilDue);
  const int64_t waited = elapsed_ms(start);
  caller.join();
  EXPECT_GE(waited, 1400) << "woke with nothing due";
  EXPECT_LT(waited, kLongestSleepMs) << "slept through the caller's key";
}

TEST_F(LineIdleTest, WakesWhenTheCallerTypes) {
  std::thread caller([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    write_fd(pair_[1], "k");
  });
  const auto start = std::chrono::steady_clock::now();
  idle().wait(kLongWaitMs);
  const int64_t waited = elapsed_ms(start);
  caller.join();
  EXPECT_LT(waited, kLongWaitMs / 2);
  uint8_t byte = 0;
  EXPECT_EQ(line_->read(&byte, 1), 1u);
  EXPECT_EQ(byte, 'k');
}

TEST_F(LineIdleTest, InputNobodyTakesDoesNotCutSleepShort) {
  write_fd(pair_[1], "ab");
  const auto first = std::chrono::steady_clock::now();
  idle().wait(kLongWaitMs);
  EXPECT_LT(elapsed_ms(first), kLongWaitMs / 2) << "fresh input wakes";

  const auto second = std::chrono::steady_clock::now();
  idle().wait(200);
  EXPECT_GE(elapsed_ms(second), 150) << "the same unread input must not make the wait spin";

  uint8_t byte = 0;
  ASSERT_EQ(line_->read(&byte, 1), 1u);  // taken in part: what is left may move
  const auto third = std::chrono::steady_clock::now();
  idle().wait(kLongWaitMs);
  EXPECT_LT(elapsed_ms(third), kLongWaitMs / 2);
}

// Whatever the caller took from the socket buffer.
size_t drain_socket(int fd) {
  char buffer[65536];
  size_t total = 0;
  for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) total += static_cast<size_t>(got);
  return total;
}

// A writer the line refused waits for room. When the caller has emptied
// the kernel's buffer meanwhile, the wait itself moves the line's whole
// queue on; the line then has room and no longer asks to be woken for it,
// so the wait must end at once rather than sleep its longest.
TEST_F(LineIdleTest, AQueueThatEmptiesBeforeTheSleepEndsTheWait) {
  const std::string block(4096, 'x');
  size_t written = 0;
  for (size_t taken = block.size(); taken == block.size();) {
    taken = test::write_line(*line_, block);
    written += taken;
  }
  ASSERT_GT(line_->output_pending(), 0u) << "the caller is not reading: the line queues";
  size_t received = drain_socket(pair_[1]);

  const auto start = std::chrono::steady_clock::now();
  idle().wait(kUntilDue);
  EXPECT_LT(elapsed_ms(start), kLongestSleepMs / 2) << "slept with room for the refused writer";
  EXPECT_GT(line_->output_pending(), 0u) << "the kernel holds what the caller has not read";
  received += drain_socket(pair_[1]);
  EXPECT_EQ(received, written) << "the whole queue went to the kernel";
  EXPECT_EQ(line_->output_pending(), 0u);
  EXPECT_EQ(test::write_line(*line_, block), block.size());
  written += block.size();
  received += test::read_fd(pair_[1], written - received).size();
  EXPECT_EQ(received, written);
}

// A display to a pty caller who drains as fast as it can in small reads:
// the door waits only for room, and none of those waits may run into the
// longest sleep (a missed wake; the normal wake takes microseconds).
TEST_F(LineIdleTest, APtyCallerDrainingInSmallReadsNeverLeavesTheWriterAsleep) {
  PtyPair pair;
  ASSERT_TRUE(pair.ok());
  std::string error;
  auto line = open_line(pair.slave_name, &error);
  ASSERT_TRUE(line) << error;
  constexpr size_t kTotal = 8 << 20;
  std::atomic<size_t> received{0};
  std::thread caller([&] {
    char buffer[512];
    pollfd ready{pair.master, POLLIN, 0};
    while (received < kTotal && poll(&ready, 1, kLongWaitMs) > 0) {
      const ssize_t got = ::read(pair.master, buffer, sizeof buffer);
      if (got <= 0) break;
      received += static_cast<size_t>(got);
    }
  });
  const std::string block(4096, 'x');
  int64_t longest_ms = 0;
  for (size_t sent = 0; sent < kTotal;) {
    const size_t size = std::min(block.size(), kTotal - sent);
    const size_t taken = line->write(reinterpret_cast<const uint8_t*>(block.data()), size);
    sent += taken;
    if (taken == size) continue;
    const auto start = std::chrono::steady_clock::now();
    idle().wait(kUntilDue);
    longest_ms = std::max(longest_ms, elapsed_ms(start));
  }
  // The last bytes leave the kernel's buffer, which nothing tells of.
  for (const auto start = std::chrono::steady_clock::now(); received < kTotal && elapsed_ms(start) < kLongWaitMs;) {
    line->output_pending();
    idle().wait(1);
  }
  caller.join();
  EXPECT_EQ(received.load(), kTotal);
  EXPECT_LT(longest_ms, kLongestSleepMs / 2) << "a wait for room slept through it";
}

}  // namespace
}  // namespace host
