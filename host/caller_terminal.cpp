/*
 * Keeps one terminal record; resetting assigns in place, so references stay valid.
 */
#include "host/caller_terminal.h"

namespace host {
namespace {

CallerTerminal the_terminal;

}  // namespace

CallerTerminal& caller_terminal() { return the_terminal; }

void reset_caller_terminal() { the_terminal = CallerTerminal{}; }

}  // namespace host
