// The running library's version, for a door built against another header.
#include "kestrix/version.h"

const char* kx_version() { return KX_VERSION_STRING; }
