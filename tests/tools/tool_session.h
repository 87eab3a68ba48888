// The sessions the test tools set up by hand: no configuration or drop
// file, the whole 80 x 25 screen without a status line, no time limit.
//
// start_local_session: a local session; the caller's screen has `rows`
// rows, and with rows the page prompt is on (0: off).
// start_remote_session: COM1 at 38400 bit/s over whatever line
// KESTRIX_COM1 names, page prompts off, and the caller's character set and
// terminal as given (names as --charset and --terminal take them; null
// leaves the choice to the door).
#pragma once

namespace tool {

void start_local_session(int rows);
void start_remote_session(const char* charset, const char* terminal);

}  // namespace tool
