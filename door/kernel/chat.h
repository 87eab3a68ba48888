// Sysop page and chat.
#pragma once

void kx_page_sysop();
void kx_chat();
