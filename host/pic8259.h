// The 8259 interrupt controller model: the PC/AT pair, master at 0x20/0x21
// and slave at 0xA0/0xA1, cascaded on master line 2.
//
// Principles of operation. Each chip keeps IRR (requests), ISR (in service)
// and IMR (mask) and the vector base. A request is latched on the rising
// edge of its input, as the BIOS programs the chips (edge-triggered); a
// request that goes away before it is acknowledged is forgotten. The chip
// offers the highest-priority unmasked request that outranks everything in
// service (fixed priority, line 0 highest), so an in-service level blocks
// itself and every lower level until its end-of-interrupt: a handler that
// forgets EOI gets no more interrupts, as on the chip. The slave's output is
// master line 2, so slave lines rank between master lines 1 and 3 and a
// slave interrupt needs EOI at both chips.
//
// Programming accepted: IMR writes at the odd port; OCW2 non-specific and
// specific EOI; OCW3 choosing IRR or ISR for reads of the even port; the
// ICW1-ICW4 sequence (ICW2 sets the vector base). Not modelled, because a
// PC BIOS never sets them and a door does not use them: level-triggered
// mode, automatic EOI, priority rotation, special mask mode and polling.
#pragma once

#include <cstdint>

namespace host {

class Pic8259 {
 public:
  explicit Pic8259(uint8_t vector_base, uint8_t power_on_mask);

  void reset();
  // `addr` bit 0 selects the chip's two ports.
  uint8_t read(uint16_t addr);
  void write(uint16_t addr, uint8_t value);
  // Input `line` (0-7) is now at `level`.
  void set_irq(int line, bool level);
  // The line that would interrupt now, or -1.
  int pending_line() const;
  // The CPU takes the interrupt of `line`: IRR to ISR; the vector.
  uint8_t acknowledge(int line);

  uint8_t irr() const { return irr_; }
  uint8_t isr() const { return isr_; }
  uint8_t imr() const { return imr_; }
  uint8_t vector_base() const { return vector_base_; }

 private:
  void end_of_interrupt(uint8_t ocw2);

  const uint8_t power_on_base_;
  const uint8_t power_on_mask_;
  uint8_t irr_ = 0;
  uint8_t isr_ = 0;
  uint8_t imr_ = 0;
  uint8_t levels_ = 0;  // the inputs as last seen, for edge detection
  uint8_t vector_base_ = 0;
  bool read_isr_ = false;  // OCW3: the even port reads ISR instead of IRR
  uint8_t icw1_ = 0;
  int init_step_ = 0;  // the ICW expected next at the odd port; 0 = none
};

// The pair as one device on the bus, interrupt lines 0-15.
class PicPair {
 public:
  static constexpr int kCascadeLine = 2;

  PicPair();
  void reset();
  // Ports 0x20, 0x21 (master) and 0xA0, 0xA1 (slave).
  uint8_t read(uint16_t port);
  void write(uint16_t port, uint8_t value);
  static bool decodes(uint16_t port) { return (port & ~0x81) == 0x20; }
  void set_irq(int line, bool level);
  // Takes the interrupt to deliver now: its vector, or -1 when none.
  int acknowledge();

  Pic8259& master() { return master_; }
  Pic8259& slave() { return slave_; }

 private:
  void sync_cascade();

  Pic8259 master_;
  Pic8259 slave_;
};

// One request input of the pair as the devices wired to it drive it: the OR
// of their outputs, each device a bit of its own. Inline, like set_irq: a
// UART's interrupt output changes with nearly every access its handler
// makes.
class IrqLine {
 public:
  IrqLine(PicPair& pics, int line) : pics_(&pics), line_(line) {}

  int line() const { return line_; }
  void drive(uint8_t device, bool level) {
    asserting_ = level ? asserting_ | device : asserting_ & ~device;
    pics_->set_irq(line_, asserting_ != 0);
  }
  // Offers the level again: the controller's initialisation forgets it.
  void offer_again() { pics_->set_irq(line_, asserting_ != 0); }

 private:
  PicPair* pics_;
  int line_;
  uint8_t asserting_ = 0;  // the devices whose output is active
};

// Inline: a UART's interrupt output changes with nearly every access its
// handler makes.
inline void Pic8259::set_irq(int line, bool level) {
  const uint8_t bit = static_cast<uint8_t>(1u << line);
  if (level) {
    if (!(levels_ & bit)) irr_ |= bit;  // a rising edge
    levels_ |= bit;
  } else {
    irr_ &= static_cast<uint8_t>(~bit);
    levels_ &= static_cast<uint8_t>(~bit);
  }
}

inline void PicPair::set_irq(int line, bool level) {
  if (line < 8) {
    master_.set_irq(line, level);
  } else {
    slave_.set_irq(line - 8, level);
    sync_cascade();
  }
}

}  // namespace host
