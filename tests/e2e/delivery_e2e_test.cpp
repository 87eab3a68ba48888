// Every byte of a door's last screen reaches the caller before the door is
// gone, with or without a hang-up: a caller who starts reading late and one
// who reads slowly, on a pty (opened by name, or as the door's standard
// streams) and on TCP (inherited, or dialled by the door), in code page 437
// and UTF-8, through both drivers; and the exit code is the one the door
// chose. A BBS that drops what the pty holds unread soon after the door
// exits gets every byte too.
//
// The cases here cover each pair of choices; the soak below (disabled by
// default: scripts/soak-delivery runs it) repeats every combination.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "delivery_run.h"

namespace e2e {
namespace {

using L = DeliveryLine;
using R = DeliveryReader;

class Delivery : public ::testing::TestWithParam<DeliveryCase> {};

TEST_P(Delivery, EveryByteArrivesAndTheExitCodeIsTheChosenOne) {
  const DeliveryResult result = run_delivery(GetParam());
  EXPECT_TRUE(result.ok()) << result.problem;
  EXPECT_TRUE(result.bytes_match) << result.received_bytes << " of " << result.expected_bytes << " bytes";
  EXPECT_EQ(result.exit_code, result.expected_exit);
}

// Every line kind with both drivers, both character sets, both endings
// and both readers, each pair of those at least once.
const DeliveryCase kCases[] = {
    {L::kPtyDevice, false, false, false, R::kLate},   {L::kPtyDevice, true, true, false, R::kSlow},
    {L::kPtyDevice, true, false, true, R::kLate},     {L::kPtyDevice, false, true, true, R::kSlow},
    {L::kPtyStdio, false, false, false, R::kSlow},    {L::kPtyStdio, true, true, false, R::kLate},
    {L::kPtyStdio, true, false, true, R::kSlow},      {L::kPtyStdio, false, true, true, R::kLate},
    {L::kTcpInherited, true, false, false, R::kLate}, {L::kTcpInherited, false, true, false, R::kSlow},
    {L::kTcpInherited, false, false, true, R::kSlow}, {L::kTcpInherited, true, true, true, R::kLate},
    {L::kTcpConnect, false, true, false, R::kLate},   {L::kTcpConnect, true, false, false, R::kSlow},
    {L::kTcpConnect, true, true, true, R::kSlow},     {L::kTcpConnect, false, false, true, R::kLate},
};

INSTANTIATE_TEST_SUITE_P(Cases, Delivery, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return delivery_case_name(info.param); });

// A BBS that gives the door a pty as its standard streams and drops what
// the pty still holds soon after the door exits: the door cannot see what
// is unread there, so it lingers as long as its measure of the reader says.
// Both readers, both drivers, both character sets, both endings.
const DeliveryCase kDroppingBbsCases[] = {
    {L::kPtyStdio, false, false, false, R::kDropsUnreadAt12K},
    {L::kPtyStdio, true, true, true, R::kDropsUnreadAt12K},
    {L::kPtyStdio, true, false, false, R::kDropsUnreadAt100K},
    {L::kPtyStdio, false, true, true, R::kDropsUnreadAt100K},
};

INSTANTIATE_TEST_SUITE_P(DroppingBbs, Delivery, ::testing::ValuesIn(kDroppingBbsCases),
                         [](const auto& info) { return delivery_case_name(info.param); });

// Every combination, KESTRIX_SOAK_ROUNDS times (default 5), eight at a
// time; prints runs, bytes lost, wrong exit codes and hangs per case.
TEST(DeliverySoak, DISABLED_EveryCombinationManyTimes) {
  std::vector<DeliveryCase> all;
  for (L line : {L::kPtyDevice, L::kPtyStdio, L::kTcpInherited, L::kTcpConnect}) {
    for (bool utf8 : {false, true}) {
      for (bool uart : {false, true}) {
        for (bool hang_up : {false, true}) {
          for (R reader : {R::kLate, R::kSlow}) all.push_back({line, utf8, uart, hang_up, reader});
          // A BBS that drops the unread rest hands the door a pty.
          if (line == L::kTcpInherited || line == L::kTcpConnect) continue;
          for (R reader : {R::kDropsUnreadAt12K, R::kDropsUnreadAt100K}) {
            all.push_back({line, utf8, uart, hang_up, reader});
          }
        }
      }
    }
  }
  const char* rounds_text = std::getenv("KESTRIX_SOAK_ROUNDS");
  const int rounds = rounds_text ? std::atoi(rounds_text) : 5;
  struct Tally {
    int runs = 0, lost_runs = 0, wrong_exits = 0, hangs = 0;
    size_t bytes_lost = 0;
  };
  std::map<std::string, Tally> tallies;
  std::mutex mutex;
  std::atomic<size_t> next{0};
  const size_t total = all.size() * static_cast<size_t>(rounds);
  auto worker = [&] {
    for (size_t i; (i = next++) < total;) {
      const DeliveryCase& c = all[i % all.size()];
      const DeliveryResult result = run_delivery(c);
      std::lock_guard<std::mutex> lock(mutex);
      Tally& tally = tallies[delivery_case_name(c)];
      ++tally.runs;
      if (!result.bytes_match) {
        ++tally.lost_runs;
        tally.bytes_lost += result.expected_bytes > result.received_bytes
                                ? result.expected_bytes - result.received_bytes
                                : 0;
      }
      if (result.exit_code < 0) {
        ++tally.hangs;
      } else if (result.exit_code != result.expected_exit) {
        ++tally.wrong_exits;
      }
      if (!result.ok()) std::printf("%s: %s\n", delivery_case_name(c).c_str(), result.problem.c_str());
    }
  };
  std::vector<std::thread> workers;
  for (int i = 0; i < 8; ++i) workers.emplace_back(worker);
  for (std::thread& t : workers) t.join();
  Tally sum;
  std::printf("%-44s %5s %9s %10s %11s %5s\n", "case", "runs", "lost runs", "bytes lost", "wrong exits", "hangs");
  for (const auto& [name, t] : tallies) {
    std::printf("%-44s %5d %9d %10zu %11d %5d\n", name.c_str(), t.runs, t.lost_runs, t.bytes_lost, t.wrong_exits,
                t.hangs);
    sum.runs += t.runs;
    sum.lost_runs += t.lost_runs;
    sum.bytes_lost += t.bytes_lost;
    sum.wrong_exits += t.wrong_exits;
    sum.hangs += t.hangs;
  }
  std::printf("%-44s %5d %9d %10zu %11d %5d\n", "all", sum.runs, sum.lost_runs, sum.bytes_lost, sum.wrong_exits,
              sum.hangs);
  EXPECT_EQ(sum.lost_runs, 0);
  EXPECT_EQ(sum.wrong_exits, 0);
  EXPECT_EQ(sum.hangs, 0);
}

}  // namespace
}  // namespace e2e
