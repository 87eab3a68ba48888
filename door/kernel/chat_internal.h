// What the page and the chat share, and the paging-hours rule on its own so
// that it can be checked without a clock.
#pragma once

#include <cstdint>

namespace kestrix::chat {

// Set by the chat when it starts, so that a page in progress stops ringing.
extern bool page_answered;

// Minutes after midnight. Hours that end before they start run over
// midnight; equal start and end mean the sysop is always there.
bool outside_paging_hours(uint16_t minute_of_day, uint16_t start, uint16_t end);
// Whether paging_mode and, for mode 2, the paging hours refuse a page now.
bool paging_refused(uint16_t minute_of_day);

}  // namespace kestrix::chat
