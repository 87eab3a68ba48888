#include "host/pic8259.h"

#include <bit>

namespace host {
namespace {

constexpr uint8_t ICW1_INIT = 0x10;
constexpr uint8_t ICW1_IC4 = 0x01;     // ICW4 follows
constexpr uint8_t ICW1_SNGL = 0x02;    // single chip: no ICW3
constexpr uint8_t OCW3_SELECT = 0x08;  // tells OCW3 from OCW2
constexpr uint8_t OCW3_RR = 0x02;      // read register command
constexpr uint8_t OCW3_RIS = 0x01;     // ... of ISR (else IRR)
constexpr uint8_t OCW2_EOI = 0x20;
constexpr uint8_t OCW2_SL = 0x40;  // specific level in bits 0-2

// The lowest-numbered set bit, which is the highest priority; 8 when none.
int highest_priority(uint8_t bits) { return std::countr_zero(bits); }

}  // namespace

Pic8259::Pic8259(uint8_t vector_base, uint8_t power_on_mask)
    : power_on_base_(vector_base), power_on_mask_(power_on_mask) {
  reset();
}

void Pic8259::reset() {
  // As the BIOS leaves the chip after its own initialisation: edge mode,
  // fixed priority, the PC vector base, only the lines of BIOS devices
  // unmasked, nothing requested or in service.
  irr_ = 0;
  isr_ = 0;
  imr_ = power_on_mask_;
  levels_ = 0;
  vector_base_ = power_on_base_;
  read_isr_ = false;
  icw1_ = 0;
  init_step_ = 0;
}

uint8_t Pic8259::read(uint16_t addr) {
  if (addr & 1) return imr_;
  return read_isr_ ? isr_ : irr_;
}

void Pic8259::write(uint16_t addr, uint8_t value) {
  if (addr & 1) {
    switch (init_step_) {
      case 2:  // ICW2: vector base (the low three bits are the line)
        vector_base_ = value & 0xF8;
        init_step_ = (icw1_ & ICW1_SNGL) ? ((icw1_ & ICW1_IC4) ? 4 : 0) : 3;
        return;
      case 3:  // ICW3: the cascade wiring is fixed on a PC
        init_step_ = (icw1_ & ICW1_IC4) ? 4 : 0;
        return;
      case 4:  // ICW4: 8086 mode; automatic EOI is not modelled
        init_step_ = 0;
        return;
      default:  // OCW1
        imr_ = value;
        return;
    }
  }
  if (value & ICW1_INIT) {
    // Initialisation clears the mask and the in-service levels and resets
    // edge sensing: a request must rise again to be seen.
    icw1_ = value;
    init_step_ = 2;
    irr_ = isr_ = imr_ = 0;
    levels_ = 0;
    read_isr_ = false;
    return;
  }
  if (value & OCW3_SELECT) {
    if (value & OCW3_RR) read_isr_ = value & OCW3_RIS;
    return;
  }
  end_of_interrupt(value);
}

void Pic8259::end_of_interrupt(uint8_t ocw2) {
  // Rotation commands (R bit set) change priority, which a PC never does;
  // their EOI part is still carried out.
  if (!(ocw2 & OCW2_EOI)) return;
  if (ocw2 & OCW2_SL) {
    isr_ &= ~(1u << (ocw2 & 7));
  } else if (isr_ != 0) {
    isr_ &= ~(1u << highest_priority(isr_));
  }
}


int Pic8259::pending_line() const {
  const uint8_t requests = irr_ & ~imr_;
  if (requests == 0) return -1;
  const int line = highest_priority(requests);
  if (line >= highest_priority(isr_)) return -1;  // blocked by one in service
  return line;
}

uint8_t Pic8259::acknowledge(int line) {
  const uint8_t bit = 1u << line;
  irr_ &= ~bit;
  isr_ |= bit;
  return static_cast<uint8_t>(vector_base_ + line);
}

PicPair::PicPair() : master_(0x08, 0xB8), slave_(0x70, 0xFF) {}

void PicPair::reset() {
  master_.reset();
  slave_.reset();
}

uint8_t PicPair::read(uint16_t port) {
  return (port & 0x80) ? slave_.read(port) : master_.read(port);
}

void PicPair::write(uint16_t port, uint8_t value) {
  if (port & 0x80) {
    slave_.write(port, value);
    sync_cascade();
  } else {
    master_.write(port, value);
  }
}


void PicPair::sync_cascade() { master_.set_irq(kCascadeLine, slave_.pending_line() >= 0); }

int PicPair::acknowledge() {
  const int line = master_.pending_line();
  if (line < 0) return -1;
  if (line != kCascadeLine) return master_.acknowledge(line);
  // The master names the slave; the slave supplies the vector.
  const int slave_line = slave_.pending_line();
  if (slave_line < 0) {  // cannot happen while the cascade input follows the slave
    sync_cascade();
    return -1;
  }
  master_.acknowledge(kCascadeLine);
  const uint8_t vector = slave_.acknowledge(slave_line);
  sync_cascade();
  return vector;
}

}  // namespace host
