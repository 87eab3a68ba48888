// Serial port layer (module com): the only way to the caller's line.
//
// The port is the one the control block describes; no operation takes a port
// argument. Open and close test `baud` themselves and do nothing in a local
// session; every other operation is called only in a remote session, and
// its callers test `baud` first.
#pragma once

#include <cstdint>

void kx_port_open();
void kx_port_close();
uint16_t kx_port_carrier();              // 0x80 while carrier is present
void kx_port_set_dtr(uint8_t on);
uint16_t kx_port_output_pending();       // 0 when nothing waits to be sent
uint16_t kx_port_input_waiting();        // 0 when no received byte waits
void kx_port_flush_output();
void kx_port_flush_input();
uint8_t kx_port_read_byte();
void kx_port_send_byte(uint8_t byte);
void kx_port_send_block(const uint8_t* pbtBuffer, int16_t nSize);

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
