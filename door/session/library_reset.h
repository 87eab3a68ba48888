// Starting over: the library put back as a process finds it before its
// first session, so that tests, benchmarks and fuzz targets can run session
// after session in one process.
//
// reset_library clears the control block and every piece of state the
// modules share or keep between calls of a session: the library variables,
// the kernel's clocks and flags, the status page, the input buffer's keys,
// the colour parser's stop, the terminal emulator's pending sequence, the
// saved screen state, the multitasker found, the configuration's deferred
// values. It runs no session end: a session
// still open is simply forgotten (its port is not closed, its log not
// written), so call it with the fake host installed or none at all.
#pragma once

namespace kestrix {
void reset_library();
}  // namespace kestrix
