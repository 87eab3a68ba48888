// Colour descriptions: kx_parse_colour turns words such as "bright white on
// blue" into a text attribute. The configuration reader reads colour keys
// with it and formatted output reads its colour codes with it.
#pragma once

#include "kestrix/term.h"  // kx_parse_colour

namespace kestrix {

// The colour parser's stop character: formatted output sets it to
// colour_delimiter_char while it runs; 0 = none.
extern char colour_parse_stop;

}  // namespace kestrix
