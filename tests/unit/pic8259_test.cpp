/*
 * Exercises the pair of cascaded interrupt controllers through their ports, 0x20 and 0x21 for the
 * master, 0xA0 and 0xA1 for the slave. A rising edge from set_irq() records a request;
 * acknowledge() moves the best deliverable one into service and returns its vector, or -1 when
 * there is none. An EOI write then ends the service and lets equal and lower priorities through
 * again, so the order of edges, acknowledgements and EOIs decides each result.
 */
#include "host/pic8259.h"

#include <gtest/gtest.h>

namespace host {
namespace {

constexpr uint8_t kEoi = 0x20;

class PicTest : public ::testing::Test {
 protected:
  PicTest() {
    pics.write(0x21, 0x00);  // everything unmasked unless a test says otherwise
    pics.write(0xA1, 0x00);
  }
  // A fresh rising edge on `line`.
  void raise(int line) {
    // Pulled low first, since a line still high from an earlier call would give no edge.
    pics.set_irq(line, false);
    pics.set_irq(line, true);
  }
  PicPair pics;
};

TEST(PicPowerOn, AsThePcBiosProgramsIt) {
  PicPair pics;
  EXPECT_EQ(pics.master().vector_base(), 0x08);
  EXPECT_EQ(pics.slave().vector_base(), 0x70);
  // 0xB8 has bits 3, 4, 5 and 7 set, so a driver must unmask its COM line itself.
  EXPECT_EQ(pics.read(0x21), 0xB8) << "COM lines 3 and 4 masked, cascade open";
  EXPECT_EQ(pics.read(0xA1), 0xFF);
  EXPECT_EQ(pics.read(0x20), 0x00) << "IRR";
  EXPECT_EQ(pics.acknowledge(), -1);
}

TEST_F(PicTest, VectorOfEachLine) {
  static const struct {
    int line;
    int vector;
  } cases[] = {{0, 0x08}, {3, 0x0B}, {4, 0x0C}, {7, 0x0F}, {8, 0x70}, {10, 0x72}, {15, 0x77}};
  for (const auto& c : cases) {
    raise(c.line);
    EXPECT_EQ(pics.acknowledge(), c.vector) << "IRQ " << c.line;
    // Slave lines are in service at both chips; leaving out either EOI would block later cases.
    if (c.line >= 8) pics.write(0xA0, kEoi);
    pics.write(0x20, kEoi);
    pics.set_irq(c.line, false);
  }
}

TEST_F(PicTest, MaskHoldsTheRequestUntilUnmasked) {
  pics.write(0x21, 0x10);
  raise(4);
  EXPECT_EQ(pics.acknowledge(), -1) << "masked";
  EXPECT_EQ(pics.read(0x20), 0x10) << "but requested";
  pics.write(0x21, 0x00);
  EXPECT_EQ(pics.acknowledge(), 0x0C);
  EXPECT_EQ(pics.acknowledge(), -1) << "taken once";
}

TEST_F(PicTest, InServiceBlocksEqualAndLowerPriority) {
  static const struct {
    const char* name;
    int in_service;
    int requested;
    bool delivered;
  } cases[] = {
      {"higher master line nests", 4, 3, true},
      {"equal line waits", 4, 4, false},
      {"lower master line waits", 3, 4, false},
      {"slave line ranks above master 3", 3, 9, true},
      {"slave line below master 1", 1, 9, false},
      {"slave lines do not nest through the cascade", 12, 9, false},
      {"lower slave line waits", 9, 12, false},
  };
  for (const auto& c : cases) {
    PicPair fresh;
    fresh.write(0x21, 0x00);
    fresh.write(0xA1, 0x00);
    fresh.set_irq(c.in_service, true);
    ASSERT_GE(fresh.acknowledge(), 0) << c.name;
    // Dropped so that the equal-line case gets a new edge from the next call.
    fresh.set_irq(c.in_service, false);
    fresh.set_irq(c.requested, true);
    EXPECT_EQ(fresh.acknowledge() >= 0, c.delivered) << c.name;
  }
}

TEST_F(PicTest, NonSpecificEoiEndsTheHighestInService) {
  raise(4);
  EXPECT_EQ(pics.acknowledge(), 0x0C);
  raise(3);
  EXPECT_EQ(pics.acknowledge(), 0x0B) << "nested";
  pics.write(0x20, 0x0B);  // OCW3: read ISR
  // 0x18 is bits 3 and 4, both in service. The OCW3 choice of register holds for later reads until
  // another one changes it.
  EXPECT_EQ(pics.read(0x20), 0x18);
  pics.write(0x20, kEoi);
  EXPECT_EQ(pics.read(0x20), 0x10) << "3 ended first";
  pics.write(0x20, 0x60 | 4);  // specific EOI for line 4
  EXPECT_EQ(pics.read(0x20), 0x00);
  pics.write(0x20, 0x0A);  // OCW3: read IRR again
  raise(5);
  EXPECT_EQ(pics.read(0x20), 0x20);
}

TEST_F(PicTest, HandlerThatForgetsEoiGetsNoMoreInterrupts) {
  raise(4);
  ASSERT_EQ(pics.acknowledge(), 0x0C);
  raise(4);
  EXPECT_EQ(pics.acknowledge(), -1);
  pics.write(0x20, kEoi);
  EXPECT_EQ(pics.acknowledge(), 0x0C) << "the request waited for the EOI";
}

TEST_F(PicTest, EdgeTriggered) {
  pics.set_irq(4, true);
  ASSERT_EQ(pics.acknowledge(), 0x0C);
  pics.write(0x20, kEoi);
  EXPECT_EQ(pics.acknowledge(), -1) << "a level still high after EOI is no new request";
  pics.write(0x21, 0x10);
  // The request is withdrawn while masked, so unmasking finds nothing to deliver.
  raise(4);
  pics.set_irq(4, false);
  pics.write(0x21, 0x00);
  EXPECT_EQ(pics.acknowledge(), -1) << "a request that went away before it was taken";
}

TEST_F(PicTest, CascadeNeedsEoiAtBothChips) {
  raise(10);
  EXPECT_EQ(pics.acknowledge(), 0x72);
  pics.set_irq(10, false);
  pics.write(0x20, 0x0B);
  pics.write(0xA0, 0x0B);
  EXPECT_EQ(pics.read(0x20), 0x04) << "master: cascade line in service";
  EXPECT_EQ(pics.read(0xA0), 0x04) << "slave: line 10 in service";

  raise(11);
  raise(5);
  pics.write(0xA0, kEoi);
  EXPECT_EQ(pics.acknowledge(), -1) << "slave EOI alone: master line 2 still blocks";
  pics.write(0x20, kEoi);
  EXPECT_EQ(pics.acknowledge(), 0x73) << "both ended: the slave's next request";
  pics.write(0xA0, kEoi);
  pics.write(0x20, kEoi);
  EXPECT_EQ(pics.acknowledge(), 0x0D);
}

TEST_F(PicTest, SlaveMaskAndCascadeMask) {
  pics.write(0xA1, 0x04);
  raise(10);
  EXPECT_EQ(pics.acknowledge(), -1) << "masked at the slave";
  pics.write(0xA1, 0x00);
  pics.write(0x21, 0x04);
  EXPECT_EQ(pics.acknowledge(), -1) << "masked at the cascade line";
  pics.write(0x21, 0x00);
  EXPECT_EQ(pics.acknowledge(), 0x72);
}

TEST_F(PicTest, InitialisationSequenceSetsTheVectorBase) {
  pics.write(0x20, 0x11);  // ICW1: edge, cascade, ICW4 follows
  pics.write(0x21, 0x20);  // ICW2
  pics.write(0x21, 0x04);  // ICW3
  pics.write(0x21, 0x01);  // ICW4
  EXPECT_EQ(pics.read(0x21), 0x00) << "initialisation clears the mask";
  pics.write(0x21, 0xEF);  // OCW1 again after the sequence
  EXPECT_EQ(pics.read(0x21), 0xEF);
  raise(4);
  EXPECT_EQ(pics.acknowledge(), 0x24);
}

}  // namespace
}  // namespace host
