// The idle wait with a serial driver on the port: a key that is already in
// the caller's line when the door goes to sleep must end the wait at once.
// A driver that took the key into its own buffer just before the sleep
// would hide it from poll(), and the door would sleep the whole slice with
// the key waiting (a 10 ms stall on every such key).
#include <chrono>
#include <string>

#include "host/fake/fake_line.h"
#include "host/fossil_service.h"
#include "host/pc_bus.h"
#include "pty_pair.h"

namespace host {
namespace {

using test::elapsed_ms;
using test::write_fd;

// Far longer than any wake should take; a wait that runs this long missed
// its wake-up.
constexpr int kLongWaitMs = 10000;

class IdleDriversTest : public test::SocketLineTest {
 protected:
  void SetUp() override {
    SocketLineTest::SetUp();
    ports_.attach(0, line_.get());
    Services mine;
    mine.serial_ports = &ports_;
    mine.fossil = &fossil_;
    mine.bus = &bus_;
    previous_ = install(mine);
  }
  void TearDown() override {
    install(previous_);
    SocketLineTest::TearDown();
  }

  fake::FakeSerialPorts ports_;
  FossilService fossil_;
  PcBus bus_;
  Services previous_;
};

TEST_F(IdleDriversTest, AKeyWaitingInTheLineEndsTheWaitAtOnce) {
  static const struct {
    const char* driver;
    void (*take_port)(FossilService& fossil, PcBus& bus);
  } cases[] = {
      {"fossil",
       [](FossilService& fossil, PcBus&) {
         FossilRegisters initialise;
         initialise.ax = 0x0400;  // COM1, DX = 0
         fossil.call(initialise);
         ASSERT_EQ(initialise.ax, FossilService::kSignature);
       }},
      {"uart",
       [](FossilService&, PcBus& bus) {
         // COM1 as the internal driver leaves it: receive interrupts on,
         // the interrupt line gated onto the bus.
         bus.outp(0x3F9, uart::IER_ERBFI);
         bus.outp(0x3FC, uart::MCR_DTR | uart::MCR_RTS | uart::MCR_OUT2);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver);
    c.take_port(fossil_, bus_);
    write_fd(pair_[1], "k");
    const auto start = std::chrono::steady_clock::now();
    idle().wait(kLongWaitMs);
    EXPECT_LT(elapsed_ms(start), kLongWaitMs / 2) << c.driver;
    line_->discard_input();  // whatever the driver took since, the next case starts clean
    bus_.outp(0x3F9, 0);     // the UART off again: it takes no more bytes
    FossilRegisters deinitialise;
    deinitialise.ax = 0x0500;
    fossil_.call(deinitialise);
  }
}

}  // namespace
}  // namespace host
