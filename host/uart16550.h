// The 16550 UART model: one COM port's serial chip, as the door's internal
// driver programs it register by register.
//
// Principles of operation. One state record holds the registers under their
// datasheet names (RBR/THR, IER, IIR/FCR, LCR, MCR, LSR, MSR, SCR and the
// divisor latch DLL/DLM) and the two 16-byte FIFOs; read() and write() are
// the chip's eight addresses; update_irq() recomputes the interrupt output
// after every change, and IIR names the cause of highest priority pending
// when it is read (line status, received data or character time-out, THR
// empty, modem status), so no cause is tracked incrementally. The interrupt
// output reaches the bus only through OUT2, as on a PC.
//
// The far side of the chip is the port's Line (host::serial_ports().line):
// DTR and RTS from MCR go to it, CTS and DCD come from it (DSR is high while
// a line is there; a Line has no ring indicator), and the divisor becomes
// Line::set_rate(115200 / divisor). With no line the chip works with nothing
// connected: no carrier, no bytes, transmitted bytes go nowhere.
//
// The model is passive and moves bytes one register access at a time (a
// string written to THR, REP OUTSB, is one access for the lot): a
// byte written to THR leaves the transmitter at once for the port's paced
// line (paced_line.h), which gathers bytes and decides when they go to the
// caller and how often the line is asked about carrier, CTS and input; a
// byte the paced line cannot take stays in THR (or the FIFO) until a later
// pump. Received bytes are read from the paced line a batch at a time into
// a staging buffer that feeds the receive FIFO as it empties. Everything
// happens at the bus's pump points and register accesses; the model has no
// threads or timers.
//
// Departures from the chip, each commented where it happens: the shift
// register empties at once (TEMT follows THRE); received bytes are never
// overrun (they wait in the line until the FIFO has room, and
// while RTS is low, as a far end with hardware flow control does); the
// character time-out is reported at once when the FIFO holds fewer bytes
// than the trigger level; loop-back does not drop the line's DTR/RTS;
// the power-on MCR has DTR and RTS up, as the BBS hands the port over.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/pic8259.h"

namespace host {

class PacedLine;

// Register bits, as the datasheet names them.
namespace uart {
constexpr uint8_t IER_ERBFI = 0x01;  // received data available
constexpr uint8_t IER_ETBEI = 0x02;  // transmitter holding register empty
constexpr uint8_t IER_ELSI = 0x04;   // receiver line status
constexpr uint8_t IER_EDSSI = 0x08;  // modem status

constexpr uint8_t IIR_NO_INT = 0x01;
constexpr uint8_t IIR_MSI = 0x00;
constexpr uint8_t IIR_THRI = 0x02;
constexpr uint8_t IIR_RDI = 0x04;
constexpr uint8_t IIR_RLSI = 0x06;
constexpr uint8_t IIR_CTI = 0x0C;
constexpr uint8_t IIR_ID = 0x0F;
constexpr uint8_t IIR_FIFO_ON = 0xC0;

constexpr uint8_t FCR_FE = 0x01;   // FIFO enable
constexpr uint8_t FCR_RFR = 0x02;  // receive FIFO reset
constexpr uint8_t FCR_XFR = 0x04;  // transmit FIFO reset
constexpr uint8_t FCR_DMS = 0x08;  // DMA mode select
constexpr uint8_t FCR_ITL = 0xC0;  // receive trigger level

constexpr uint8_t LCR_SB = 0x40;    // set break
constexpr uint8_t LCR_DLAB = 0x80;  // divisor latch access

constexpr uint8_t MCR_DTR = 0x01;
constexpr uint8_t MCR_RTS = 0x02;
constexpr uint8_t MCR_OUT1 = 0x04;
constexpr uint8_t MCR_OUT2 = 0x08;
constexpr uint8_t MCR_LOOP = 0x10;

constexpr uint8_t LSR_DR = 0x01;
constexpr uint8_t LSR_OE = 0x02;
constexpr uint8_t LSR_PE = 0x04;
constexpr uint8_t LSR_FE = 0x08;
constexpr uint8_t LSR_BI = 0x10;
constexpr uint8_t LSR_THRE = 0x20;
constexpr uint8_t LSR_TEMT = 0x40;
constexpr uint8_t LSR_ERRORS = LSR_OE | LSR_PE | LSR_FE | LSR_BI;

constexpr uint8_t MSR_DCTS = 0x01;
constexpr uint8_t MSR_DDSR = 0x02;
constexpr uint8_t MSR_TERI = 0x04;
constexpr uint8_t MSR_DDCD = 0x08;
constexpr uint8_t MSR_DELTAS = 0x0F;
constexpr uint8_t MSR_CTS = 0x10;
constexpr uint8_t MSR_DSR = 0x20;
constexpr uint8_t MSR_RI = 0x40;
constexpr uint8_t MSR_DCD = 0x80;

// The divisor latch divides this rate (1.8432 MHz / 16).
constexpr uint32_t kBaseRate = 115200;
constexpr unsigned kFifoSize = 16;
}  // namespace uart

class Uart16550 {
 public:
  // The chip of COM port `port` (0 = COM1); its line is looked up at each
  // pump point, so a line that opens later or closes at hang-up is seen.
  // Its interrupt output drives `irq_line` (none: it is only read with
  // irq()).
  explicit Uart16550(int port, IrqLine* irq_line = nullptr);

  // The power-on state. Touches no line and no host service.
  void reset();

  // The chip's eight addresses; only the low three bits of `addr` count.
  uint8_t read(uint16_t addr);
  void write(uint16_t addr, uint8_t value);
  // `count` bytes written to one address in a row (REP OUTSB), with the
  // effect of as many write()s. At THR the FIFO is filled and handed to
  // the transmitter a FIFO-full at a time rather than byte by byte.
  void write_string(uint16_t addr, const uint8_t* bytes, size_t count);

  // A pump point: moves what the transmitter holds to the paced line,
  // takes received bytes from it while the receive interrupt is enabled,
  // and follows the modem inputs. Does nothing until the door has touched
  // the chip, so a port served by the FOSSIL service never has its bytes
  // taken here.
  void pump();
  // Sends what the transmitter and the paced line hold to the line; false
  // when nothing moved.
  bool flush_transmit();

  // The interrupt request as it reaches the bus: a cause is pending and
  // OUT2 is set (outside loop-back). Kept up to date by every change, and
  // each change drives the interrupt line.
  bool irq() const { return irq_; }
  int port() const { return port_; }

 private:
  // Sixteen bytes in a ring; the indices wrap with a mask.
  struct Fifo {
    static_assert((uart::kFifoSize & (uart::kFifoSize - 1)) == 0, "the mask needs a power of two");
    std::array<uint8_t, uart::kFifoSize> bytes{};
    unsigned head = 0;  // oldest byte
    unsigned count = 0;
    void clear() { head = count = 0; }
    bool empty() const { return count == 0; }
    void push(uint8_t byte) { bytes[(head + count++) & (uart::kFifoSize - 1)] = byte; }
    uint8_t pop() {
      const uint8_t byte = bytes[head];
      head = (head + 1) & (uart::kFifoSize - 1);
      --count;
      return byte;
    }
    // The oldest bytes that lie in one piece, and dropping them.
    unsigned front_piece() const { return count < uart::kFifoSize - head ? count : uart::kFifoSize - head; }
    void drop(unsigned n) {
      head = (head + n) & (uart::kFifoSize - 1);
      count -= n;
    }
  };

  // The port's paced line, looked up again at every pump point and kept
  // in between, so that the handler's accesses do not search for it.
  PacedLine* line();
  bool fifo_enabled() const { return fcr_ & uart::FCR_FE; }
  bool loopback() const { return mcr_ & uart::MCR_LOOP; }
  unsigned rx_capacity() const { return fifo_enabled() ? uart::kFifoSize : 1; }
  unsigned trigger_level() const {
    static constexpr unsigned kLevels[4] = {1, 4, 8, 14};
    return kLevels[(fcr_ & uart::FCR_ITL) >> 6];
  }
  uint8_t line_status() const {
    uint8_t lsr = lsr_errors_;
    if (!rx_.empty()) lsr |= uart::LSR_DR;
    if (tx_.empty()) lsr |= uart::LSR_THRE | uart::LSR_TEMT;
    return lsr;
  }

  void first_touch();
  void update_irq();
  void set_irq(bool level);
  uint8_t interrupt_id() const;
  void refresh_modem_inputs();
  uint8_t modem_inputs();
  void drive_modem_outputs();
  // Moves bytes out of THR or the FIFO; true when one moved.
  bool transmit();
  void loop_back();
  void receive_from_staging();
  void pull_line();
  void drop_received();
  void write_fcr(uint8_t value);
  void apply_rate();

  const int port_;
  IrqLine* const irq_line_;

  // Registers.
  uint8_t rbr_ = 0;  // last byte read, as the holding register keeps it
  uint8_t ier_ = 0;
  bool irq_ = false;
  uint8_t fcr_ = 0;
  uint8_t lcr_ = 0;
  uint8_t mcr_ = 0;
  uint8_t lsr_errors_ = 0;  // LSR bits 1-4, cleared by reading LSR
  uint8_t msr_ = 0;
  uint8_t scr_ = 0;
  uint16_t divisor_ = 0;
  bool divisor_written_ = false;  // since DLAB was set
  bool thr_ipending_ = false;     // THR-empty cause, cleared by IIR read or THR write
  Fifo rx_;
  Fifo tx_;

  // The line side.
  bool touched_ = false;
  bool inputs_known_ = false;
  bool line_dtr_ = true;  // what the line was last told
  bool line_rts_ = true;
  std::array<uint8_t, 256> in_{};  // read from the line, not yet in the FIFO
  size_t in_pos_ = 0;
  size_t in_len_ = 0;
  PacedLine* line_ = nullptr;
  bool line_known_ = false;
};

}  // namespace host
