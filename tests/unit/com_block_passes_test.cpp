// A block longer than the driver takes at once goes in passes, with a kernel
// step and a time-slice release between them. On this host the release is
// the idle wait: after a pass that moved bytes it must only look for events,
// not sleep until its next due moment, since the driver has room for the
// rest as soon as it has handed on what it holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "door/com/com.h"
#include "tests/harness/fake_session.h"

namespace {

using harness::Driver;

class BlockPasses : public ::testing::TestWithParam<Driver> {};

TEST_P(BlockPasses, AReleaseAfterAPassThatMovedBytesDoesNotSleep) {
  harness::RemoteSession session(GetParam());
  const size_t before = session.caller_got().size();
  std::string block;
  while (block.size() < 32000) block += "a line of a long display\r\n";
  session.idle.sleeps.clear();
  kx_port_send_block(reinterpret_cast<const uint8_t*>(block.data()), static_cast<int16_t>(block.size()));

  EXPECT_FALSE(session.idle.sleeps.empty()) << "the block went in one pass";
  for (size_t pass = 0; pass < session.idle.sleeps.size(); ++pass) {
    EXPECT_EQ(session.idle.sleeps[pass], 0) << "release " << pass;
  }
  EXPECT_EQ(session.caller_got().substr(before), block);
}

// A line that takes nothing more leaves the release free to sleep: the
// door waits for room rather than spinning.
TEST_P(BlockPasses, AReleaseAfterAPassThatMovedNothingMaySleep) {
  harness::RemoteSession session(GetParam());
  session.line.room = 0;
  session.idle.give_up_at_ms = session.fake.clock.now_ms() + 60'000;
  const std::string block(32000, 'x');
  session.idle.sleeps.clear();
  try {
    kx_port_send_block(reinterpret_cast<const uint8_t*>(block.data()), static_cast<int16_t>(block.size()));
  } catch (const std::runtime_error&) {
    // the harness's end of a wait for ever
  }
  ASSERT_FALSE(session.idle.sleeps.empty());
  EXPECT_GT(session.idle.sleeps.back(), 0) << ::testing::PrintToString(session.idle.sleeps);
}

INSTANTIATE_TEST_SUITE_P(BothDrivers, BlockPasses, ::testing::Values(Driver::kFossil, Driver::kUart),
                         [](const ::testing::TestParamInfo<Driver>& info) {
                           return info.param == Driver::kFossil ? "Fossil" : "Uart";
                         });

}  // namespace
