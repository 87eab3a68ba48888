// Input: keys, edited lines and choices from the one input buffer that the
// kernel fills from the caller and the sysop.
#pragma once

#include <cstdint>

// 0 when `wait` is clear and no key is waiting.
uint8_t kx_read_key(uint16_t wait);
// Waits at most `milliseconds` for a key from either side and returns it
// (last_key_was_local tells which), or 0 when the time passed without one.
// The kernel step runs on every pass, so carrier, the limits and the
// sysop's keys act as in any wait; between passes the door sleeps until the
// line, the console, a signal or the next due moment wakes it.
uint8_t kx_wait_for_key(uint32_t milliseconds);
// Waits `milliseconds` the same way, leaving typed keys in the input buffer
// for the next read.
void kx_sleep(uint32_t milliseconds);
// `buffer` holds at least max_length + 1 bytes.
void kx_read_line(char* buffer, uint16_t max_length, uint8_t lowest, uint8_t highest);
char kx_read_choice(const char* choices);
void kx_flush_input();
