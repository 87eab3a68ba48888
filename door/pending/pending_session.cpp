#include "door/pending/pending.h"
#include "door/session/session.h"

// Until session start lands, neighbours' tests only need the flag.
void kx_open_session() { kestrix::session_started = 1; }
void kx_close_session(uint8_t, uint8_t) { kestrix::not_built_yet("kx_close_session"); }
namespace kestrix {
void session_exit_hook() { not_built_yet("session_exit_hook"); }
bool divide_u32(uint32_t*, uint32_t*, uint32_t, uint32_t) { not_built_yet("divide_u32"); }
}  // namespace kestrix
