// Kestrix: the serial port layer (module com), the one way to the caller's
// line, through a FOSSIL driver or the library's own UART driver.
//
// The port is the one the control block describes; no operation takes a
// port argument. Open and close do nothing in a local session; every other
// operation is for a remote session only (baud not 0). Most doors never
// call these: the output and input operations of kestrix/term.h use them.
#ifndef KESTRIX_COM_H
#define KESTRIX_COM_H

#include <stdint.h>

#include "kestrix/linkage.h"

KX_BEGIN_DECLS

void kx_port_open(void);
void kx_port_close(void);
uint16_t kx_port_carrier(void);          // 0x80 while carrier is present
void kx_port_set_dtr(uint8_t on);
uint16_t kx_port_output_pending(void);   // 0 when nothing waits to be sent
uint16_t kx_port_input_waiting(void);    // 0 when no received byte waits
void kx_port_flush_output(void);
void kx_port_flush_input(void);
uint8_t kx_port_read_byte(void);
void kx_port_send_byte(uint8_t byte);
void kx_port_send_block(const uint8_t* pbtBuffer, int16_t nSize);

KX_END_DECLS

#endif
