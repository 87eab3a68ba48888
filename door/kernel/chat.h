// Sysop page and chat: kx_page_sysop and kx_chat are public
// (kestrix/kernel.h); the rest is door/kernel/chat_internal.h.
#pragma once

#include "kestrix/kernel.h"
