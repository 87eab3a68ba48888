// Opening and closing the port: the overrides that apply to every open, the
// caller's line, the choice of driver and, for the internal driver, the
// rings, the address and the interrupt line it is set up with.
//
// Open serves session start and every reopen after a program run alike: the
// overrides are applied again, the FOSSIL driver is looked for again and the
// internal driver saves the hardware's state again as it finds it then.
//
// Rings: a reopen with the same sizes keeps the rings it had (the set-up's
// flushes empty them), so a door that runs many programs holds one pair,
// never one per run. Sizes the driver's 16-bit signed counts cannot carry
// are clamped and stored back (see kMaxReceiveSize).
#include <cstdio>
#include <iterator>
#include <new>
#include <string>

#include "door/base/fatal.h"
#include "door/base/library_state.h"
#include "door/com/com.h"
#include "door/com/port_internal.h"
#include "door/com/uart_port.h"
#include "host/notes.h"
#include "host/bus.h"
#include "host/host.h"
#include "host/line.h"
#include "host/serial_ports.h"
#include "kestrix/control.h"

namespace kestrix {

uint8_t port_flow_control = 0;

namespace {

constexpr uint8_t kFlowControlRtsCts = 2;

// AL of function 00h: 8 data bits, 1 stop bit, no parity, and the rate code
// in bits 5-7 (000 is 19200 and 001 is 38400, as FOSSIL has it). A rate not
// here (57600, 115200) is left to the driver.
struct FossilRate {
  uint32_t baud;
  uint8_t line_format;
};
constexpr FossilRate kFossilRates[] = {
    {300, 0x43},  {600, 0x63},  {1200, 0x83},  {2400, 0xA3},
    {4800, 0xC3}, {9600, 0xE3}, {19200, 0x03}, {38400, 0x23},
};

// UART base addresses of COM1-COM8 when neither the control block nor, for
// COM1-COM4, the BIOS data area names one.
constexpr uint16_t kDefaultAddresses[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8, 0x4220, 0x4228, 0x5220, 0x5228};
constexpr unsigned kBiosAddressPorts = 4;

constexpr uint16_t kDefaultReceiveSize = 256;
constexpr uint16_t kDefaultTransmitSize = 1024;
// The receive marks are worked out in 16 bits (3 x size must fit) and both
// counts are signed 16-bit numbers: larger rings would give wrong marks or
// broken comparisons, so they are cut to what works.
constexpr uint16_t kMaxReceiveSize = 21845;
constexpr uint16_t kMaxTransmitSize = 32767;

uint8_t port() { return static_cast<uint8_t>(kx_control.port_number); }

// Who named the line, for the sysop.
const char* line_source_text(host::LineSource source) {
  switch (source) {
    case host::LineSource::kCommandLine: return "the command line";
    case host::LineSource::kEnvironment: return "the environment";
    case host::LineSource::kDropFile: return "the drop file";
    case host::LineSource::kSerialDevice: break;
  }
  return "the port's serial device";
}

// Says once per line which one the door took and why, as a note (the log;
// a remote session never puts it on standard error, which a BBS may show
// the caller).
void announce_line() {
  const host::LineChoice choice = host::choose_com_port_line(port());
  char note[kNoteSize];
  std::snprintf(note, sizeof note, "Caller's line COM%u: %s (named by %s)", port() + 1u, choice.description.c_str(),
                line_source_text(choice.source));
  host::note(note);
}

// The caller's line behind the port must exist before either driver can
// reach it; a line that cannot be opened ends the start. The host's message
// names the line and why; the port is named here. The command line's line
// and the drop file's take their places in the port's map first.
void open_caller_line() {
  host::name_com_port_line(port(), host::LineSource::kCommandLine, kx_control.launch_line);
  host::name_com_port_line(port(), host::LineSource::kDropFile, dropfile_line);
  const bool already_open = host::serial_ports().line(port()) != nullptr;
  std::string error;
  if (host::serial_ports().open(port(), &error)) {
    if (!already_open) announce_line();
    return;
  }
  while (!error.empty() && (error.back() == '\n' || error.back() == '.')) error.pop_back();
  char message[320];
  if (error.empty()) {
    std::snprintf(message, sizeof message, "Unable to open serial port COM%u.\n", port() + 1u);
  } else {
    std::snprintf(message, sizeof message, "Unable to open serial port COM%u: %s.\n", port() + 1u,
                  error.c_str());
  }
  fatal_start_error(message);
}

bool open_with_fossil() {
  if (kx_control.fossil_disabled) return false;
  if (fossil_call(kFossilInitialise).ax != kFossilSignature) return false;
  kx_control.port_driver = kDriverFossil;
  fossil_call(kFossilFlowControl, port_flow_control);
  if (kx_control.inhibit_flags & KX_INHIBIT_FOSSIL_RATE) return true;
  for (const FossilRate& rate : kFossilRates) {
    if (rate.baud == kx_control.baud) {
      fossil_call(kFossilSetRate, rate.line_format);
      break;
    }
  }
  return true;
}

// Keeps a ring of the wanted size, else replaces it. Runs before the
// interrupt controller or the vector is touched, so a failure leaves them
// alone.
void prepare_ring(uint8_t*& ring, uint16_t& size, uint16_t wanted) {
  if (ring != nullptr && size == wanted) return;
  delete[] ring;
  size = 0;
  ring = new (std::nothrow) uint8_t[wanted];
  if (ring == nullptr) fatal_start_error("Not enough memory.\n");
  size = wanted;
}

void settle_ring_sizes() {
  uint16_t& rx = kx_control.receive_buffer_size;
  uint16_t& tx = kx_control.transmit_buffer_size;
  if (rx == 0) rx = kDefaultReceiveSize;
  if (tx == 0) tx = kDefaultTransmitSize;
  if (rx > kMaxReceiveSize) rx = kMaxReceiveSize;
  if (tx > kMaxTransmitSize) tx = kMaxTransmitSize;
}

uint16_t find_port_address() {
  uint16_t address = 0;
  if (port() < kBiosAddressPorts) address = host::bus().bios_com_address(port());
  if (address == 0 && port() < std::size(kDefaultAddresses)) address = kDefaultAddresses[port()];
  return address;
}

void settle_irq() {
  if (kx_control.port_irq != 0 && kx_control.port_irq <= 15) return;
  kx_control.port_irq = (port() == 0 || port() == 2) ? 4 : 3;
}

void open_with_uart() {
  kx_control.port_driver = kDriverUart;
  settle_ring_sizes();
  const uint16_t rx = kx_control.receive_buffer_size;
  uart.rx_high_mark = static_cast<uint16_t>(static_cast<uint16_t>(3 * rx) / 4);
  uart.rx_low_mark = static_cast<uint16_t>(rx / 4);
  prepare_ring(uart.tx_ring, uart.tx_size, kx_control.transmit_buffer_size);
  prepare_ring(uart.rx_ring, uart.rx_size, rx);
  if (kx_control.port_address == 0) {
    kx_control.port_address = find_port_address();
    if (kx_control.port_address == 0) fatal_start_error("Serial port address unknown.\n");
  }
  settle_irq();
  uart.flow_control = port_flow_control;
  uart_setup();
}

}  // namespace
}  // namespace kestrix

using namespace kestrix;

void kx_port_open() {
  port_flow_control = kFlowControlRtsCts;
  if (locked_rate != kNoLockedRate &&
      ((kx_control.inhibit_flags & KX_INHIBIT_LOCAL_LOCKED_RATE) || kx_control.baud != 0)) {
    kx_control.baud = locked_rate;
  }
  if (port_override != kNoPortOverride) kx_control.port_number = static_cast<int8_t>(port_override);
  if (kx_control.baud == 0) return;  // local session: no port
  open_caller_line();
  if (!open_with_fossil()) open_with_uart();
}

void kx_port_close() {
  if (kx_control.baud == 0) return;
  switch (kx_control.port_driver) {
    case kDriverFossil:
      fossil_close();
      break;
    case kDriverUart:
      uart_restore();
      break;
    default:  // never opened remotely: nothing to give back
      break;
  }
}
