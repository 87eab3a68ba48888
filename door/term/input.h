// Input: keys, edited lines and choices from the one input buffer that the
// kernel fills from the caller and the sysop.
#pragma once

#include <cstdint>

// 0 when `wait` is clear and no key is waiting.
uint8_t kx_read_key(uint16_t wait);
// `buffer` holds at least max_length + 1 bytes.
void kx_read_line(char* buffer, uint16_t max_length, uint8_t lowest, uint8_t highest);
char kx_read_choice(const char* choices);
void kx_flush_input();
