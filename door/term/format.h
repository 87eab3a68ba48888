// Formatted output: printf-style text with embedded colour codes (a colour
// description between colour_delimiter_char, or attribute_code_char and a
// raw attribute byte), sent to the caller and the local screen.
#pragma once

void kx_print_formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
