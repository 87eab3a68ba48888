// Stand-ins for operations whose modules are still being written, so that
// the library links while they are. Each module's file in door/pending/ goes
// when the module lands; calling a stand-in aborts with its name.
#pragma once

namespace kestrix {
[[noreturn]] void not_built_yet(const char* operation);
}
