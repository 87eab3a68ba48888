// Files an application reads (module plat): the library's buffered DOS file
// behind a handle, so that a door opens its own files the way the library
// opens the drop file. The operations are public (kestrix/plat.h); this
// header ties their sharing modes to the files service's.
#pragma once

#include "host/files.h"
#include "kestrix/plat.h"

static_assert(KX_SHARE_COMPAT == host::kShareCompat && KX_SHARE_DENY_ALL == host::kShareDenyAll &&
                  KX_SHARE_DENY_WRITE == host::kShareDenyWrite && KX_SHARE_DENY_READ == host::kShareDenyRead &&
                  KX_SHARE_DENY_NONE == host::kShareDenyNone,
              "a door's sharing modes are the files service's");
