// Input: keys, edited lines and choices from the one input buffer that the
// kernel fills from the caller and the sysop. The operations are public
// (kestrix/term.h); the buffer itself is door/term/input_buffer.h.
#pragma once

#include "kestrix/term.h"
