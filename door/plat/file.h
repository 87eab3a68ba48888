// Files an application reads (module plat): the library's buffered DOS file
// behind a handle, so that a door opens its own files the way the library
// opens the drop file. The operations are public (kestrix/plat.h); this
// header ties their sharing modes to the files service's.
#pragma once

#include "host/files.h"
#include "kestrix/plat.h"

namespace kestrix {
constexpr bool same_share_mode(int door_mode, int host_mode) { return door_mode == host_mode; }
}  // namespace kestrix
static_assert(kestrix::same_share_mode(KX_SHARE_COMPAT, host::kShareCompat) &&
                  kestrix::same_share_mode(KX_SHARE_DENY_ALL, host::kShareDenyAll) &&
                  kestrix::same_share_mode(KX_SHARE_DENY_WRITE, host::kShareDenyWrite) &&
                  kestrix::same_share_mode(KX_SHARE_DENY_READ, host::kShareDenyRead) &&
                  kestrix::same_share_mode(KX_SHARE_DENY_NONE, host::kShareDenyNone),
              "a door's sharing modes are the files service's");
