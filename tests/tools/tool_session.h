// The remote session the test tools set up by hand: no configuration or
// drop file, COM1 at 38400 bit/s over whatever line KESTRIX_COM1 names, the
// whole 80 x 25 screen without a status line, page prompts off, and the
// caller's character set and terminal as given (names as --charset and
// --terminal take them; null leaves the choice to the door).
#pragma once

namespace tool {

void start_remote_session(const char* charset, const char* terminal);

}  // namespace tool
