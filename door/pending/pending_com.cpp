/*
 * Defines the serial port operations as stubs that pass their own name to not_built_yet and so end
 * the process. Those with a result need no return statement, because that function is declared
 * [[noreturn]].
 */
#include "door/com/com.h"
#include "door/pending/pending.h"

using kestrix::not_built_yet;
uint16_t kx_port_carrier() { not_built_yet("kx_port_carrier"); }
void kx_port_set_dtr(uint8_t) { not_built_yet("kx_port_set_dtr"); }
uint16_t kx_port_output_pending() { not_built_yet("kx_port_output_pending"); }
uint16_t kx_port_input_waiting() { not_built_yet("kx_port_input_waiting"); }
void kx_port_flush_output() { not_built_yet("kx_port_flush_output"); }
void kx_port_flush_input() { not_built_yet("kx_port_flush_input"); }
uint8_t kx_port_read_byte() { not_built_yet("kx_port_read_byte"); }
void kx_port_send_byte(uint8_t) { not_built_yet("kx_port_send_byte"); }
void kx_port_send_block(const uint8_t*, int16_t) { not_built_yet("kx_port_send_block"); }
