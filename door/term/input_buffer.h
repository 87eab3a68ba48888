// The input buffer: the one queue from which the door reads what the caller
// and the sysop type.
//
// The kernel step puts the caller's received bytes and the sysop's keys into
// it; the input operations take them out. Each entry is a key byte and its
// source (local keyboard or caller). The buffer holds at most size - 1
// entries: a key that would fill it completely is dropped without notice.
// Session start allocates it; it stays allocated for the process, and a
// later session start reuses it when the size is unchanged.
#pragma once

#include <cstdint>

namespace kestrix {

enum : uint8_t { kKeyFromCaller = 0, kKeyFromLocal = 1 };

// Sizes the buffer for `size` entries (0 means 256); false when there is no
// memory. Pending keys are discarded.
bool input_buffer_allocate(uint16_t size);
// False (and nothing stored) when the buffer is full or not allocated.
bool input_buffer_put(uint8_t key, uint8_t source);
// False when empty; otherwise the oldest entry.
bool input_buffer_take(uint8_t* key, uint8_t* source);
bool input_buffer_empty();
void input_buffer_flush();

}  // namespace kestrix
