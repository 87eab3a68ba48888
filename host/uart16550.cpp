#include "host/uart16550.h"

#include <cstring>

#include "host/clock.h"
#include "host/host.h"
#include "host/line.h"
#include "host/serial_ports.h"

namespace host {

using namespace uart;

namespace {

// About a millisecond: the longest a staged byte waits while the door is
// busy, and the shortest time between two looks at the line meanwhile. At
// the door's rates a full staging buffer comes far sooner; the age only
// matters for a door that writes a little and goes on working.
constexpr int64_t kBatchMs = 1;

// A clock that went backwards counts as "long enough", so nothing waits
// for it to catch up.
bool due(int64_t since_ms, int64_t now_ms) { return now_ms - since_ms >= kBatchMs || now_ms < since_ms; }

}  // namespace

void Uart16550::Fifo::push(uint8_t byte) {
  bytes[(head + count) % kFifoSize] = byte;
  ++count;
}

uint8_t Uart16550::Fifo::pop() {
  const uint8_t byte = bytes[head];
  head = (head + 1) % kFifoSize;
  --count;
  return byte;
}

Uart16550::Uart16550(int port) : port_(port) { reset(); }

void Uart16550::reset() {
  rbr_ = 0;
  ier_ = 0;
  iir_ = IIR_NO_INT;
  irq_ = false;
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
  out_len_ = 0;
  staged_since_ms_ = 0;
  sent_at_ms_ = 0;
  quiet_ = true;
  line_refused_ = false;
  lsr_read_since_thr_ = false;
  busy_ = false;
  sent_since_look_ = false;
  last_look_ms_ = 0;
}

Line* Uart16550::line() const { return serial_ports().line(port_); }

int64_t Uart16550::clock_ms() {
  if (!clock_held_) return clock().coarse_ms();
  if (!clock_read_) {
    held_ms_ = clock().coarse_ms();
    clock_read_ = true;
  }
  return held_ms_;
}

void Uart16550::first_touch() {
  touched_ = true;
  refresh_modem_inputs();
}

uint8_t Uart16550::modem_inputs() const {
  if (loopback()) {
    // The outputs are wired back to the inputs inside the chip.
    uint8_t msr = 0;
    if (mcr_ & MCR_RTS) msr |= MSR_CTS;
    if (mcr_ & MCR_DTR) msr |= MSR_DSR;
    if (mcr_ & MCR_OUT1) msr |= MSR_RI;
    if (mcr_ & MCR_OUT2) msr |= MSR_DCD;
    return msr;
  }
  Line* connected = line();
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
  Line* connected = line();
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
  if (Line* connected = line()) connected->set_rate(kBaseRate / divisor_);
}

void Uart16550::transmit() {
  // The shift register takes each byte at once while the staging buffer has
  // room, so one THR-empty interrupt can move a whole ring.
  const bool had_bytes = !tx_.empty();
  while (!tx_.empty()) {
    if (loopback()) {
      if (rx_.count < rx_capacity()) {
        rx_.push(tx_.pop());
      } else {
        tx_.pop();
        lsr_errors_ |= LSR_OE;
      }
    } else {
      if (out_len_ == out_.size()) {
        // Full: one big write. After a refusal the pump points retry, not
        // every byte the driver offers.
        if (line_refused_ || !write_staged() || out_len_ == out_.size()) break;
      }
      stage(tx_.pop());
    }
  }
  if (had_bytes && tx_.empty()) thr_ipending_ = true;
}

void Uart16550::stage(uint8_t byte) {
  if (out_len_ == 0) staged_since_ms_ = clock_ms();
  out_[out_len_++] = byte;
  busy_ = true;
  sent_since_look_ = true;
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
  Line* connected = line();
  if (connected == nullptr) return;
  // One read for a whole batch; bytes that do not fit stay in the line, so
  // none is ever overrun.
  in_len_ = connected->read(in_.data(), in_.size());
  in_pos_ = 0;
  // The caller waits for the answer to what he sent: it goes at once.
  if (in_len_ != 0) quiet_ = true;
  receive_from_staging();
}

void Uart16550::drop_received() {
  // Bytes already taken from the line count as arrived, so clearing the
  // receive FIFO drops them too.
  rx_.clear();
  in_pos_ = in_len_ = 0;
}

bool Uart16550::write_staged() {
  // Bytes sent before loop-back was switched on wait until it is off.
  if (out_len_ == 0 || loopback()) return false;
  Line* connected = line();
  if (connected == nullptr) {
    out_len_ = 0;  // nothing connected: the bytes went out into the void
    line_refused_ = false;
    return true;
  }
  const size_t taken = connected->write(out_.data(), out_len_);
  std::memmove(out_.data(), out_.data() + taken, out_len_ - taken);
  out_len_ -= taken;
  line_refused_ = out_len_ != 0;
  if (taken != 0 || line_refused_) {
    const int64_t now = clock_ms();
    if (taken != 0) {
      sent_at_ms_ = now;
      quiet_ = false;
    }
    // What the line left is offered again a millisecond on, not at once.
    if (line_refused_) staged_since_ms_ = now;
  }
  return taken != 0;
}

// At the end of a burst: a quiet chip's output goes at once, so a door that
// writes now and then never waits for its next bus access; output close
// behind the last write waits for more, up to the next millisecond.
bool Uart16550::burst_end_sends() {
  if (out_len_ == 0) return false;
  const int64_t now = clock_ms();
  if (line_refused_) return due(staged_since_ms_, now);
  return quiet_ || due(sent_at_ms_, now) || due(staged_since_ms_, now);
}

bool Uart16550::flush_transmit() {
  const bool moved = write_staged();
  transmit();
  update_irq();
  return moved;
}

void Uart16550::look_at_line(int64_t now, bool take_input) {
  refresh_modem_inputs();
  if (take_input) pull_line();
  last_look_ms_ = now;
  // A millisecond without a byte sent: the door is no longer busy sending.
  if (out_len_ == 0 && !sent_since_look_) busy_ = false;
  sent_since_look_ = false;
}

void Uart16550::pump() {
  if (!touched_) return;
  refresh_modem_inputs();
  write_staged();
  transmit();
  if (ier_ & IER_ERBFI) pull_line();
  busy_ = out_len_ != 0;
  sent_since_look_ = false;
  quiet_ = true;  // the door waited, or sent nothing for a while
  update_irq();
}

void Uart16550::pump_if_due() {
  if (!touched_) return;
  // An idle chip's pump points are few (kernel steps, waits): each looks.
  if (!busy_) {
    pump();
    return;
  }
  const int64_t now = clock_ms();
  if (out_len_ != 0 && due(staged_since_ms_, now)) {
    write_staged();
    transmit();
  }
  if (due(last_look_ms_, now)) look_at_line(now, (ier_ & IER_ERBFI) != 0);
  update_irq();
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

uint8_t Uart16550::read_register(uint16_t addr) {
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
      value = iir_;
      if ((iir_ & IIR_ID) == IIR_THRI) thr_ipending_ = false;
      break;
    case 3:
      value = lcr_;
      break;
    case 4:
      value = mcr_;
      break;
    case 5:
      // A driver that polls instead of taking interrupts looks here for
      // data, so an empty receiver asks the line. With the receive
      // interrupt on, the pump points do that while the transmitter is busy
      // (its handler reads LSR for every byte it sends).
      if (rx_.empty()) {
        if (!busy_) {
          pull_line();
        } else if (!(ier_ & IER_ERBFI)) {
          if (const int64_t now = clock_ms(); due(last_look_ms_, now)) look_at_line(now, true);
        }
      }
      // A second LSR read with no THR write between is a driver waiting for
      // the transmitter to finish, not one feeding it: the shift register
      // empties, so TEMT comes true without waiting for the age.
      if (lsr_read_since_thr_ && out_len_ != 0 && (!line_refused_ || due(staged_since_ms_, clock_ms()))) {
        write_staged();
        transmit();
      }
      lsr_read_since_thr_ = true;
      value = line_status();
      lsr_errors_ = 0;
      break;
    case 6:
      // While the transmitter is busy the modem inputs are as of the last
      // look, at most about a millisecond old.
      if (!busy_ || loopback()) {
        refresh_modem_inputs();
      } else if (const int64_t now = clock_ms(); due(last_look_ms_, now)) {
        look_at_line(now, (ier_ & IER_ERBFI) != 0);
      }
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

void Uart16550::write_register(uint16_t addr, uint8_t value) {
  if (!touched_) first_touch();
  addr &= 7;
  switch (addr) {
    case 0:
      if (lcr_ & LCR_DLAB) {
        divisor_ = (divisor_ & 0xFF00) | value;
        divisor_written_ = true;
      } else {
        // A byte written into a full FIFO is lost, as on the chip.
        if (tx_.count < (fifo_enabled() ? kFifoSize : 1)) tx_.push(value);
        thr_ipending_ = false;
        lsr_read_since_thr_ = false;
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
        // A driver switches the THR-empty interrupt off when it has nothing
        // more to send: the burst is over. After a quiet spell it goes to
        // the line now: the door may go on working without touching the bus
        // for a long time, and nothing else would hand its bytes on
        // meanwhile. Close behind a write, it waits for more.
        const bool burst_over = (ier_ & IER_ETBEI) && !(value & IER_ETBEI);
        ier_ = value & 0x0F;
        if (burst_over && burst_end_sends()) write_staged();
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
      // Bytes the chip sent before the change reach the line before it, so
      // the goodbye text is not cut off by the hang-up that follows it, and
      // a driver giving the chip back at close leaves nothing staged.
      write_staged();
      if (was_loopback && !loopback()) receive_from_staging();
      drive_modem_outputs();
      // Loop-back rewires the inputs; otherwise they are the line's, looked
      // at as the pump points do.
      if (was_loopback || loopback() || !busy_) refresh_modem_inputs();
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
