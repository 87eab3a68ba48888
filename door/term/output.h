// Output primitives and attributes: every byte the door sends to the caller
// passes through here, and the local screen shows the same. Also the text
// attribute's ANSI and AVATAR wire forms, clearing the screen, repeated
// characters, the output drain, DTR, and three small string operations.
#pragma once

#include <cstdint>

void kx_write_block(const char* text, int16_t length, uint8_t local_echo);
void kx_write_text(const char* text);
void kx_write_char(uint8_t ch);
void kx_send_char(uint8_t ch);
void kx_write_repeated(uint8_t ch, uint8_t count);
void kx_clear_screen();
void kx_set_colour(int16_t attribute);
void kx_drain_output(int16_t ticks);
void kx_set_dtr(uint8_t on);
uint16_t kx_carrier_present();
char* kx_first_word(const char* source, char* destination);
const char* kx_after_first_word(const char* text);
void kx_capitalise_name(char* text);
