// Formatted output: printf-style text with embedded colour codes (a colour
// description between colour_delimiter_char, or attribute_code_char and a
// raw attribute byte), sent to the caller and the local screen.
// kx_print_formatted is public (kestrix/term.h).
#pragma once

#include "kestrix/term.h"
