// BBSDEV.DRP field text: what a line of the file may hold before a door
// uses it.
//
// The format's fields are UTF-8 and carry no line ends, no control
// characters and no blanks at either end; a door refuses a file whose
// fields it cannot use rather than guess. A NUL, a byte that is not UTF-8
// (a stray continuation byte, a sequence cut short, an overlong form, a
// surrogate, a value past U+10FFFF), a C0 or C1 control (U+0085, the next
// line, among them), DEL and the Unicode line and paragraph separators are
// all faults, and so is a field longer than the door can take whole, since
// cutting it would be guessing.
//
// Offers: bbsdev_field_fault(), pure.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrix {

// The longest field taken whole, in bytes.
constexpr size_t kMostBbsdevFieldBytes = 254;

// Why `field` cannot be used, as the end of a sentence that begins "line N"
// ("is not UTF-8"); null when it can.
const char* bbsdev_field_fault(std::string_view field);

}  // namespace kestrix
