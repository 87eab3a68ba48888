// Serial port layer (module com): the only way to the caller's line.
//
// The port is the one the control block describes; no operation takes a port
// argument. Open and close test `baud` themselves and do nothing in a local
// session; every other operation is called only in a remote session, and
// its callers test `baud` first.
// The port operations are public (kestrix/com.h); what follows is what
// only the library uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kestrix/com.h"

namespace kestrix {

// Around a program run, between kx_port_close and kx_port_open: the caller's
// line lent to the child as its standard input, output and error, with a
// terminal in the settings the door found it in. -1 when there is none to
// lend (a local session, or a line a child cannot be given, such as a serial
// device the door opened itself). take_caller_line_back() makes the line the
// door's again; it does nothing when nothing was lent.
int lend_caller_line();
void take_caller_line_back();

}  // namespace kestrix

namespace kestrix {

// One bracket, one rule for when output leaves. Held for the length of
// every public library operation that can send to the caller; when the
// outermost one returns, everything it queued is handed to the line (the
// FOSSIL driver's and the line's buffers sent, the internal driver's ring
// emptied through its handler), so nothing the application was told is
// sent waits for its next call, while a display file or a formatted text
// with its colour codes still leaves in a few big writes. Operations nest:
// only the outermost hands on. Below the bracket nothing second-guesses
// it: the drivers and the paced line collect, the line's decorator batches
// by the line's kind (its batch size), and the kernel step alone decides
// what is due, handing a display's gathered lines on before it acts
// (door/kernel/kernel.h); the display and the emulator collect their lines
// and forwarded text and ask nobody when. Handing on otherwise happens only
// where the queue must be seen emptied: a count of what is on its way, the
// idle wait (the hardware runs while the door sleeps) and the delivery at
// the end. The local screen is not its business: what the emulator keeps
// for an unseen screen is drawn when the screen is read (door/scrn/scrn.h).
class PublicOperation {
 public:
  PublicOperation() { ++depth_; }
  ~PublicOperation();
  PublicOperation(const PublicOperation&) = delete;
  PublicOperation& operator=(const PublicOperation&) = delete;

 private:
  static int depth_;
};

// Hands what the port's driver and line hold on to the caller; nothing in
// a local session.
void port_hand_on_output();

// The longest block kx_port_send_block takes (its length is a signed
// 16-bit count).
constexpr uint16_t kLargestPortBlock = 0x7FFF;

// The longest block kx_port_send_block takes in one pass, without a kernel
// step and a time-slice release before the rest: the internal driver's
// transmit ring, whose handler empties it into the chip as it is filled;
// kLargestPortBlock where the driver sets no tighter bound (the FOSSIL
// driver, whose write takes what its buffer and the line take, or no
// driver at all).
uint16_t port_block_pass();

// Bytes still on their way to the caller, as exactly as the drivers and the
// system tell: kx_port_output_pending without its 16-bit cut, for a wait
// that watches them go.
size_t port_output_on_its_way();

// Bytes that have left for the caller but that the caller may not have read
// yet, where the line can only estimate them (a pty's reader: the line
// measures how fast it reads and how full the pty was, and counts the
// estimate down with time); 0 on lines whose queues are counted exactly.
size_t port_output_unconfirmed();

// Delivers what the door sent before the session lets go of the line: waits
// until nothing is on its way to the caller any more (port_output_on_its_way
// is 0: the driver's buffer, the line's and the system's queue where it
// tells) and then lingers while port_output_unconfirmed is not 0 (at most
// kDeliveryStallMs), as long as the caller keeps taking bytes. It gives up once
// nothing has moved for kDeliveryStallMs (the 192 clock ticks of a DOS
// drain) and after kDeliveryLimitMs in all; the caller's hang-up ends it at
// once (nothing is on its way to a line without carrier). The kernel does
// not run meanwhile; the idle wait does, so the line keeps moving and the
// console keeps being drawn. Nothing in a local session.
constexpr int64_t kDeliveryStallMs = 10500;
constexpr int64_t kDeliveryLimitMs = 5 * 60 * 1000;
void port_deliver_output();

// Counts the sends made to the port (blocks and single bytes), so that the
// kernel step can tell whether output flowed since it last looked.
extern uint32_t port_sends;

}  // namespace kestrix
