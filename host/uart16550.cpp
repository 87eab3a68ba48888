#include "host/uart16550.h"

#include <algorithm>
#include <cstring>

#include "host/host.h"
#include "host/paced_line.h"
#include "host/serial_ports.h"

namespace host {

using namespace uart;

// Out of line: the level changes at two accesses in three of a sending
// handler, and update_irq() stays small enough to be inlined at all of them.
void Uart16550::set_irq(bool level) {
  irq_ = level;
  if (irq_line_ != nullptr) irq_line_->drive(static_cast<uint8_t>(1u << port_), level);
}

// Any enabled cause drives the output; which one IIR names is worked out
// when IIR is read.
inline void Uart16550::update_irq() {
  const bool pending = ((ier_ & IER_ELSI) && lsr_errors_) || ((ier_ & IER_ERBFI) && !rx_.empty()) ||
                       ((ier_ & IER_ETBEI) && thr_ipending_) || ((ier_ & IER_EDSSI) && (msr_ & MSR_DELTAS));
  // In loop-back the OUT2 pin is held inactive, which on a PC disconnects
  // the chip from its interrupt line.
  const bool level = pending && (mcr_ & (MCR_OUT2 | MCR_LOOP)) == MCR_OUT2;
  if (level != irq_) set_irq(level);
}

Uart16550::Uart16550(int port, IrqLine* irq_line) : port_(port), irq_line_(irq_line) { reset(); }

void Uart16550::reset() {
  rbr_ = 0;
  ier_ = 0;
  fcr_ = 0;  // 8250 mode: no FIFOs
  lcr_ = 0;
  // The chip powers up with MCR 0, but the door finds the port as the BBS
  // left it: DTR and RTS up, the caller connected. Starting with DTR low
  // would make the driver's "keep DTR as found" hang the caller up.
  mcr_ = MCR_DTR | MCR_RTS;
  lsr_errors_ = 0;
  msr_ = 0;  // inputs are sampled at the first touch, without deltas
  scr_ = 0;
  divisor_ = 12;  // 9600, as a BIOS leaves it
  divisor_written_ = false;
  thr_ipending_ = false;
  rx_.clear();
  tx_.clear();
  touched_ = false;
  inputs_known_ = false;
  line_dtr_ = line_rts_ = true;
  in_pos_ = in_len_ = 0;
  line_known_ = false;
  update_irq();  // nothing is pending: a raised output goes down
}

PacedLine* Uart16550::line() {
  if (!line_known_) {
    line_ = serial_ports().paced_line(port_);
    line_known_ = true;
  }
  return line_;
}

void Uart16550::first_touch() {
  touched_ = true;
  line_known_ = false;
  refresh_modem_inputs();
}

uint8_t Uart16550::modem_inputs() {
  if (loopback()) {
    // The outputs are wired back to the inputs inside the chip.
    uint8_t msr = 0;
    if (mcr_ & MCR_RTS) msr |= MSR_CTS;
    if (mcr_ & MCR_DTR) msr |= MSR_DSR;
    if (mcr_ & MCR_OUT1) msr |= MSR_RI;
    if (mcr_ & MCR_OUT2) msr |= MSR_DCD;
    return msr;
  }
  PacedLine* connected = line();
  if (connected == nullptr) return 0;
  uint8_t msr = MSR_DSR;  // the line is there and ready
  if (connected->cts()) msr |= MSR_CTS;
  if (connected->carrier()) msr |= MSR_DCD;
  return msr;
}

void Uart16550::refresh_modem_inputs() {
  const uint8_t now = modem_inputs();
  if (!inputs_known_) {
    msr_ = now;
    inputs_known_ = true;
    return;
  }
  const uint8_t changed = now ^ (msr_ & 0xF0);
  uint8_t deltas = 0;
  if (changed & MSR_CTS) deltas |= MSR_DCTS;
  if (changed & MSR_DSR) deltas |= MSR_DDSR;
  if ((changed & MSR_RI) && !(now & MSR_RI)) deltas |= MSR_TERI;  // trailing edge only
  if (changed & MSR_DCD) deltas |= MSR_DDCD;
  msr_ = now | (msr_ & MSR_DELTAS) | deltas;
}

void Uart16550::drive_modem_outputs() {
  // The chip forces DTR and RTS inactive in loop-back. On a line without
  // modem wires lowering DTR is a hang-up that cannot be undone, so a
  // loop-back test would cost the caller; the line keeps what it had.
  if (loopback()) return;
  PacedLine* connected = line();
  if (connected == nullptr) return;
  const bool dtr = mcr_ & MCR_DTR;
  const bool rts = mcr_ & MCR_RTS;
  if (dtr != line_dtr_) {
    line_dtr_ = dtr;
    connected->set_dtr(dtr);
  }
  if (rts != line_rts_) {
    line_rts_ = rts;
    connected->set_rts(rts);
  }
}

void Uart16550::apply_rate() {
  // Applied when DLAB is cleared rather than at each latch byte, so that the
  // half-written divisor between DLL and DLM never reaches a serial device.
  divisor_written_ = false;
  if (divisor_ == 0) return;  // undefined on the chip; leave the line alone
  if (PacedLine* connected = line()) connected->set_rate(kBaseRate / divisor_);
}

// In loop-back the transmitter feeds the receiver; what finds it full is
// overrun.
void Uart16550::loop_back() {
  while (!tx_.empty()) {
    if (rx_.count < rx_capacity()) {
      rx_.push(tx_.pop());
    } else {
      tx_.pop();
      lsr_errors_ |= LSR_OE;
    }
  }
}

// This is where a byte leaves the chip: from THR (or the FIFO) straight to
// the paced line, which gathers it with the rest. A byte the line cannot
// take now stays where it is, so THRE stays clear until a later pump.
inline bool Uart16550::transmit() {
  if (tx_.empty()) return false;
  if (loopback()) {
    loop_back();
  } else if (PacedLine* connected = line()) {
    while (!tx_.empty()) {
      const unsigned piece = tx_.front_piece();
      const unsigned taken = static_cast<unsigned>(connected->put_some(&tx_.bytes[tx_.head], piece));
      tx_.drop(taken);
      if (taken < piece) break;
    }
  } else {
    tx_.clear();  // nothing connected: the bytes went out into the void
  }
  if (!tx_.empty()) return false;
  thr_ipending_ = true;
  return true;
}

void Uart16550::receive_from_staging() {
  while (in_pos_ < in_len_ && rx_.count < rx_capacity()) rx_.push(in_[in_pos_++]);
}

void Uart16550::pull_line() {
  receive_from_staging();
  if (loopback() || in_pos_ < in_len_ || rx_.count >= rx_capacity()) return;
  // The far end honours RTS: while the driver holds it low (its ring is
  // nearly full) bytes wait in the line instead of being lost in the ring.
  if (!(mcr_ & MCR_RTS)) return;
  PacedLine* connected = line();
  if (connected == nullptr) return;
  // One read for a whole batch; bytes that do not fit stay in the line, so
  // none is ever overrun.
  in_len_ = connected->read(in_.data(), in_.size());
  in_pos_ = 0;
  receive_from_staging();
}

void Uart16550::drop_received() {
  // Bytes already taken from the line count as arrived, so clearing the
  // receive FIFO drops them too.
  rx_.clear();
  in_pos_ = in_len_ = 0;
}

bool Uart16550::flush_transmit() {
  if (!touched_) return false;
  line_known_ = false;
  const bool moved = transmit();
  PacedLine* connected = line();
  const size_t held = connected != nullptr ? connected->held() : 0;
  if (connected != nullptr) connected->hand_on();
  update_irq();
  return moved || (connected != nullptr && connected->held() != held);
}

void Uart16550::pump() {
  if (!touched_) return;
  line_known_ = false;
  refresh_modem_inputs();
  transmit();
  if (ier_ & IER_ERBFI) pull_line();
  update_irq();
}

// The pending cause of highest priority: line status, received data (or
// the character time-out), THR empty, modem status.
inline uint8_t Uart16550::interrupt_id() const {
  uint8_t cause = IIR_NO_INT;
  if ((ier_ & IER_ELSI) && lsr_errors_) {
    cause = IIR_RLSI;
  } else if ((ier_ & IER_ERBFI) && !rx_.empty()) {
    // The chip reports a time-out after four character times without a new
    // byte. Here bytes arrive only at pump points and the FIFO is always
    // topped up from what the line had, so "below the trigger level" already
    // means "nothing more is coming now".
    cause = (fifo_enabled() && rx_.count < trigger_level()) ? IIR_CTI : IIR_RDI;
  } else if ((ier_ & IER_ETBEI) && thr_ipending_) {
    cause = IIR_THRI;
  } else if ((ier_ & IER_EDSSI) && (msr_ & MSR_DELTAS)) {
    cause = IIR_MSI;
  }
  return cause | (fifo_enabled() ? IIR_FIFO_ON : 0);
}

void Uart16550::write_fcr(uint8_t value) {
  const bool enable = value & FCR_FE;
  // Switching the FIFOs on or off empties both of them.
  if (enable != fifo_enabled()) {
    drop_received();
    if (!tx_.empty()) thr_ipending_ = true;
    tx_.clear();
  }
  if (!enable) {
    fcr_ = 0;  // the other bits are taken only together with FCR_FE
  } else {
    fcr_ = value & (FCR_FE | FCR_DMS | FCR_ITL);
    if (value & FCR_RFR) drop_received();
    if (value & FCR_XFR) {
      if (!tx_.empty()) thr_ipending_ = true;
      tx_.clear();
    }
  }
  receive_from_staging();
}

uint8_t Uart16550::read(uint16_t addr) {
  if (!touched_) first_touch();
  uint8_t value = 0;
  addr &= 7;
  switch (addr) {
    case 0:
      if (lcr_ & LCR_DLAB) {
        value = divisor_ & 0xFF;
      } else {
        if (!rx_.empty()) rbr_ = rx_.pop();
        value = rbr_;
        receive_from_staging();
      }
      break;
    case 1:
      value = (lcr_ & LCR_DLAB) ? divisor_ >> 8 : ier_;
      break;
    case 2:
      value = interrupt_id();
      if ((value & IIR_ID) == IIR_THRI) thr_ipending_ = false;
      break;
    case 3:
      value = lcr_;
      break;
    case 4:
      value = mcr_;
      break;
    case 5:
      // A driver that polls instead of taking interrupts looks here for
      // data, so with the receive interrupt off an empty receiver asks the
      // line; with it on, the pump points do, and the handler's LSR read
      // for every byte it sends costs no look at the line. A byte the line
      // refused earlier is offered again.
      if (!tx_.empty()) transmit();
      if (rx_.empty() && !(ier_ & IER_ERBFI)) pull_line();
      value = line_status();
      lsr_errors_ = 0;
      break;
    case 6:
      refresh_modem_inputs();
      value = msr_;
      msr_ &= ~MSR_DELTAS;
      break;
    case 7:
      value = scr_;
      break;
  }
  update_irq();
  return value;
}

void Uart16550::write_string(uint16_t addr, const uint8_t* bytes, size_t count) {
  if ((addr & 7) != 0 || (lcr_ & LCR_DLAB)) {
    for (size_t i = 0; i < count; ++i) write(addr, bytes[i]);
    return;
  }
  if (!touched_) first_touch();
  if (count == 0) return;
  const unsigned depth = fifo_enabled() ? kFifoSize : 1u;
  size_t at = 0;
  while (at < count) {
    if (tx_.empty() && !loopback()) {
      // An idle transmitter sends a byte as it comes: what the line takes
      // of the next FIFO-full passes straight through, the rest waits in
      // the FIFO.
      const size_t next = std::min<size_t>(depth, count - at);
      PacedLine* connected = line();
      const size_t taken = connected != nullptr ? connected->put_some(bytes + at, next) : next;
      at += taken;
      if (taken == next) continue;
    }
    while (at < count && tx_.count < depth) tx_.push(bytes[at++]);
    transmit();
    // What finds the FIFO still full (the line refused it) is lost, as
    // each of those bytes written alone would be.
    if (tx_.count == depth) break;
  }
  // The last byte's write cleared the THR-empty cause; sending it set it.
  thr_ipending_ = tx_.empty();
  update_irq();
}

void Uart16550::write(uint16_t addr, uint8_t value) {
  if (!touched_) first_touch();
  addr &= 7;
  switch (addr) {
    case 0:
      if (lcr_ & LCR_DLAB) {
        divisor_ = (divisor_ & 0xFF00) | value;
        divisor_written_ = true;
      } else {
        // A byte written into a full FIFO is lost, as on the chip.
        if (tx_.count < (fifo_enabled() ? kFifoSize : 1u)) tx_.push(value);
        thr_ipending_ = false;
        transmit();
      }
      break;
    case 1:
      if (lcr_ & LCR_DLAB) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8));
        divisor_written_ = true;
      } else {
        // Enabling the THR-empty interrupt while THR is empty raises it.
        if (!(ier_ & IER_ETBEI) && (value & IER_ETBEI) && tx_.empty()) thr_ipending_ = true;
        ier_ = value & 0x0F;
      }
      break;
    case 2:
      write_fcr(value);
      break;
    case 3: {
      // Word length, stop bits and parity are not modelled: a line is 8N1.
      // A break (LCR_SB) has no equivalent on a line and is kept only as a
      // register bit.
      const bool leaving_dlab = (lcr_ & LCR_DLAB) && !(value & LCR_DLAB);
      lcr_ = value;
      if (leaving_dlab && divisor_written_) apply_rate();
      break;
    }
    case 4: {
      const bool was_loopback = loopback();
      mcr_ = value & 0x1F;
      // The paced line sends what it holds before a change of DTR, so the
      // goodbye text is not cut off by the hang-up that follows it.
      if (was_loopback && !loopback()) receive_from_staging();
      drive_modem_outputs();
      refresh_modem_inputs();
      break;
    }
    case 5:
    case 6:
      break;  // LSR and MSR writes are for factory tests; ignored
    case 7:
      scr_ = value;
      break;
  }
  update_irq();
}

}  // namespace host
