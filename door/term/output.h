// Output primitives and attributes: every byte the door sends to the caller
// passes through here, and the local screen shows the same. Also the text
// attribute's ANSI and AVATAR wire forms, clearing the screen, repeated
// characters, the output drain, DTR, and three small string operations.
// The operations are public (kestrix/term.h); what only the library uses is
// in door/term/output_internal.h.
#pragma once

#include "kestrix/term.h"
