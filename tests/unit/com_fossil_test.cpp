// The port operations over a FOSSIL driver: the function each one calls,
// how the status word is read, and the waits around transmit and block
// writes.
#include <string>
#include <vector>

#include "com_test_fixture.h"

namespace {

using Log = std::vector<std::string>;

class ComFossil : public com_test::ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    kx_control.port_number = 2;
    kx_port_open();
    ASSERT_EQ(kx_control.port_driver, 1);
    fossil.calls.clear();
    trace.clear();
  }
};

TEST_F(ComFossil, StatusQueries) {
  static const struct {
    uint16_t status;
    uint16_t carrier, pending, waiting;
  } cases[] = {
      {0x6088, 0x80, 0, 0},  // carrier, output empty, nothing received
      {0x2008, 0, 1, 0},     // no carrier, bytes still to go
      {0x4108, 0, 0, 1},     // input available
      {0x01FF, 0x80, 1, 1},  // only AL bit 7 is carrier; AH bit 6 clear means pending
  };
  for (const auto& c : cases) {
    fossil.status = c.status;
    EXPECT_EQ(kx_port_carrier(), c.carrier) << std::hex << c.status;
    EXPECT_EQ(kx_port_output_pending(), c.pending) << std::hex << c.status;
    EXPECT_EQ(kx_port_input_waiting(), c.waiting) << std::hex << c.status;
  }
  for (const auto& made : fossil.calls) {
    EXPECT_EQ(made.function, 0x03);
    EXPECT_EQ(made.dx, 2);
  }
}

TEST_F(ComFossil, OneFunctionPerOperation) {
  static const struct {
    const char* name;
    void (*operation)();
    Log calls;
  } cases[] = {
      {"raise DTR", [] { kx_port_set_dtr(1); }, {"06:01"}},
      {"lower DTR", [] { kx_port_set_dtr(0); }, {"06:00"}},
      {"any non-zero flag raises", [] { kx_port_set_dtr(0x80); }, {"06:01"}},
      {"flush output", [] { kx_port_flush_output(); }, {"09:00"}},
      {"flush input", [] { kx_port_flush_input(); }, {"0A:00"}},
      {"send a byte", [] { kx_port_send_byte('K'); }, {"0B:4B"}},
      {"close", [] { kx_port_close(); }, {"05:00"}},
  };
  for (const auto& c : cases) {
    fossil.calls.clear();
    c.operation();
    EXPECT_EQ(fossil.log(), c.calls) << c.name;
  }
}

TEST_F(ComFossil, ReadTakesTheByteFromAl) {
  fossil.incoming = {0xE9, 'x'};
  EXPECT_EQ(kx_port_read_byte(), 0xE9);
  EXPECT_EQ(kx_port_read_byte(), 'x');
  EXPECT_EQ(fossil.log(), (Log{"02:00", "02:00"}));
  EXPECT_TRUE(trace == (Log{"fossil 02", "fossil 02"}));  // the driver waits, not the door
}

// A byte the driver does not take is offered again after a kernel step,
// with no time-slice release between tries.
TEST_F(ComFossil, SendByteRetriesWithKernelSteps) {
  fossil.byte_answers = {0, 0, 1};
  kx_port_send_byte('z');
  EXPECT_EQ(trace, (Log{"fossil 0B", "poll", "fossil 03", "fossil 0B", "poll", "fossil 03",
                        "fossil 0B"}));
  EXPECT_EQ(fossil.sent, std::vector<uint8_t>{'z'});
}

TEST_F(ComFossil, PartialBlockWritesOfferTheRest) {
  const std::string text = "0123456789";
  fossil.block_takes = {4, 0, 6};
  kx_port_send_block(reinterpret_cast<const uint8_t*>(text.data()), 10);
  const auto blocks = fossil.calls_of(0x19);
  ASSERT_EQ(blocks.size(), 3u);
  static const struct {
    uint16_t cx;
    const char* offered;
  } offers[] = {{10, "0123456789"}, {6, "456789"}, {6, "456789"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(blocks[i].cx, offers[i].cx) << "offer " << i;
    EXPECT_EQ(std::string(blocks[i].block.begin(), blocks[i].block.end()), offers[i].offered)
        << "offer " << i;
  }
  EXPECT_EQ(std::string(fossil.sent.begin(), fossil.sent.end()), text);
  EXPECT_EQ(trace, (Log{"fossil 19", "poll", "fossil 03", "yield", "fossil 19", "poll",
                        "fossil 03", "yield", "fossil 19"}));
}

TEST_F(ComFossil, BlockTakenWholeOrEmpty) {
  const uint8_t bytes[3] = {1, 2, 3};
  kx_port_send_block(bytes, 0);
  EXPECT_TRUE(fossil.calls.empty()) << "a count of 0 calls no driver";
  kx_port_send_block(bytes, 3);
  EXPECT_EQ(trace, (Log{"fossil 19"}));
}

TEST_F(ComFossil, BlockPreconditions) {
  const uint8_t byte = 0;
  EXPECT_DEATH(kx_port_send_block(nullptr, 1), "pbtBuffer != nullptr, module com");
  EXPECT_DEATH(kx_port_send_block(&byte, -1), "nSize >= 0, module com");
}

}  // namespace
