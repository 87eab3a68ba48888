// Line registry: the lines open in the process, for the idle wait.
//
// Every StreamLine enters itself when it is made and leaves when it is
// destroyed. The idle wait asks all of them, before it sleeps, to move their
// queued output and to add the descriptors to wake for (input, and room for
// output that waits), and tells them afterwards what woke. One thread of
// control: the list is never changed while it is walked.
//
// Offers:
//   register_line / unregister_line   for StreamLine
//   prepare_lines_for_wait            before poll(): appends pollfd entries
//   finish_lines_wait                 after poll(): hands the results back
//   any_line_on                       a test on every open line's descriptors
//   any_line_needs_looking            a carrier that no descriptor tells of
#pragma once

#include <poll.h>

#include <vector>

namespace host {

class StreamLine;

void register_line(StreamLine* line);
void unregister_line(StreamLine* line);

// True when a line's queued output all went while it was prepared: the
// drivers above may have more for it now.
bool prepare_lines_for_wait(std::vector<pollfd>* watched);
void finish_lines_wait(const std::vector<pollfd>& watched);

// True when `test` holds for a descriptor of an open line.
bool any_line_on(bool (*test)(int fd));

// True when an open line's carrier must be looked at to be known.
bool any_line_needs_looking();

}  // namespace host
