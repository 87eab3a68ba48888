// The session end delivers what the door sent before it lets go of the
// line, on both drivers, with and without hang-up: as long as the caller
// keeps taking bytes, however slowly or however late it starts, and within
// the stated bounds when it stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "door/com/com.h"
#include "host/clock.h"
#include "host/fake/forwarding.h"
#include "host/host.h"
#include "kestrix/control.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

namespace {

using harness::Driver;
using harness::RemoteSession;

// A caller behind a kernel buffer: writes go into the buffer while it has
// room, and the caller takes them out at its rate from `start_ms` on (fake
// time). output_pending() is what the buffer still holds, as a socket's or
// serial device's queue reports it.
class SlowCaller : public host::fake::ForwardingLine {
 public:
  SlowCaller(host::fake::FakeLine& parent, size_t capacity, int64_t bytes_per_second, int64_t start_ms)
      : ForwardingLine(parent), capacity_(capacity), rate_(bytes_per_second), start_ms_(start_ms) {}

  size_t write(const uint8_t* data, size_t size) override {
    take();
    const size_t taken = parent().write(data, std::min(size, capacity_ - std::min(capacity_, held_)));
    held_ += taken;
    return taken;
  }
  size_t write_all(const uint8_t* data, size_t size) override {
    take();
    parent().write_all(data, size);
    held_ += size;
    return size;
  }
  // Like a real line, one without carrier has nothing on its way.
  size_t output_pending() override {
    take();
    return parent().carrier() ? held_ : 0;
  }
  void set_dtr(bool on) override {
    if (!on) held_at_hang_up = output_pending();
    parent().set_dtr(on);
  }

  void start_at(int64_t ms) { start_ms_ = last_ms_ = ms; }
  size_t held() {
    take();
    return held_;
  }
  size_t held_at_hang_up = SIZE_MAX;  // SIZE_MAX: DTR never dropped

 private:
  // The caller takes what its rate allows since the last look; it does
  // not bank time while the buffer is empty.
  void take() {
    const int64_t now = host::clock().now_ms();
    const int64_t from = std::max(last_ms_, start_ms_);
    if (now > from) credit_ += (now - from) * rate_;
    last_ms_ = now;
    const size_t taken = std::min(held_, static_cast<size_t>(credit_ / 1000));
    held_ -= taken;
    credit_ = held_ == 0 ? 0 : credit_ - static_cast<int64_t>(taken) * 1000;
  }

  size_t capacity_;
  int64_t rate_;
  int64_t start_ms_;
  size_t held_ = 0;
  int64_t credit_ = 0;  // bytes x 1000 the caller may still take
  int64_t last_ms_ = 0;
};

struct Case {
  const char* name;
  size_t capacity;          // what the kernel buffer holds
  int64_t bytes_per_second;
  int64_t start_after_ms;   // the caller starts reading this long after the door started
  size_t sent;              // bytes the door sends before it ends
  bool all_delivered;
  int64_t at_least_ms, below_ms;  // how long the session end took
};

// Sends `size` bytes (in whole blocks of 1024) and ends the session;
// returns how long the end took (fake milliseconds).
int64_t send_and_close(size_t size, uint8_t hang_up) {
  const std::string block(1024, '#');
  for (size_t sent = 0; sent < size; sent += block.size()) {
    kx_port_send_block(reinterpret_cast<const uint8_t*>(block.data()), static_cast<int16_t>(block.size()));
  }
  const int64_t closing = host::clock().now_ms();
  kx_close_session(9, hang_up);
  return host::clock().now_ms() - closing;
}

class SessionDelivery : public ::testing::TestWithParam<Driver> {};

TEST_P(SessionDelivery, WaitsWhileTheCallerTakesBytesAndGivesUpOnOneWhoStopped) {
  static const Case cases[] = {
      // 60 KB at 1 KB/s: far longer than a DOS drain's 192 ticks, yet the
      // caller keeps reading, so the door waits for the last byte.
      {"a slow reader", 64 * 1024, 1024, 0, 60 * 1024, true, 50000, 70000},
      {"a reader that starts late", 64 * 1024, 64 * 1024, 8000, 32 * 1024, true, 7000, 9000},
      {"a reader that stopped", 64 * 1024, 0, 0, 32 * 1024, false, kestrix::kDeliveryStallMs - 100,
       kestrix::kDeliveryStallMs + 1000},
      {"a reader too slow for the whole wait", 1 << 20, 100, 0, 500 * 1024, false,
       kestrix::kDeliveryLimitMs - 100, kestrix::kDeliveryLimitMs + 1000},
  };
  for (const Case& c : cases) {
    for (uint8_t hang_up : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + (hang_up ? ", with hang-up" : ", without hang-up"));
      SlowCaller* caller = nullptr;
      RemoteSession session(GetParam(), nullptr, [&](host::fake::FakeLine& line) {
        auto wrapped = std::make_unique<SlowCaller>(line, c.capacity, c.bytes_per_second, 0);
        caller = wrapped.get();
        return wrapped;
      });
      session.line.hang_up_on_dtr_low = true;
      kx_control.return_on_close = 1;
      const int64_t started = host::clock().now_ms();
      caller->start_at(started + c.start_after_ms);
      const size_t before = session.line.written.size();  // what the session start sent
      const int64_t took = send_and_close(c.sent, hang_up);
      EXPECT_EQ(caller->held() == 0, c.all_delivered) << caller->held() << " bytes still held";
      EXPECT_GE(took, c.at_least_ms);
      EXPECT_LT(took, c.below_ms);
      if (c.all_delivered) {
        EXPECT_EQ(session.line.written.size() - before, c.sent);
      }
      if (hang_up && c.all_delivered) {
        EXPECT_EQ(caller->held_at_hang_up, 0u) << "DTR dropped with bytes on their way";
      }
      if (!hang_up) {
        EXPECT_EQ(caller->held_at_hang_up, SIZE_MAX) << "the line stays up";
      }
    }
  }
}

// A caller gone does not hold the end up: nothing is on its way to a line
// without carrier.
TEST_P(SessionDelivery, ACallerWhoHungUpEndsTheWaitAtOnce) {
  SlowCaller* caller = nullptr;
  RemoteSession session(GetParam(), nullptr, [&](host::fake::FakeLine& line) {
    auto wrapped = std::make_unique<SlowCaller>(line, 64 * 1024, 0, 0);
    caller = wrapped.get();
    return wrapped;
  });
  kx_control.return_on_close = 1;
  const std::string block(1024, '#');
  kx_port_send_block(reinterpret_cast<const uint8_t*>(block.data()), static_cast<int16_t>(block.size()));
  session.line.carrier_on = false;
  session.line.hang_up_on_dtr_low = true;
  const int64_t closing = host::clock().now_ms();
  kx_close_session(1, 0);
  EXPECT_LT(host::clock().now_ms() - closing, 2000);
  (void)caller;
}

INSTANTIATE_TEST_SUITE_P(BothDrivers, SessionDelivery, ::testing::Values(Driver::kFossil, Driver::kUart),
                         [](const auto& info) { return std::string(harness::driver_name(info.param)); });

}  // namespace
