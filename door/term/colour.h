// Colour descriptions: kx_parse_colour turns words such as "bright white on
// blue" into a text attribute. The configuration reader reads colour keys
// with it and formatted output reads its colour codes with it.
#pragma once

#include <cstdint>

// The attribute is the low byte of the result; *ppszStop (when not null)
// receives where reading stopped: the stop character or the text's end.
uint16_t kx_parse_colour(const char* pszText, const char** ppszStop);

namespace kestrix {

// The colour parser's stop character: formatted output sets it to
// colour_delimiter_char while it runs; 0 = none.
extern char colour_parse_stop;

}  // namespace kestrix
