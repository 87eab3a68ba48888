// Fuzz target: the DOOR32.SYS reader over arbitrary file bytes: every field
// within its room, the caller's line either none or one the door can open,
// and the time left within what the field holds.
#include <cstddef>
#include <cstdint>

#include "dropfile_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dropfile_fuzz::run_modern_reader("DOOR32.SYS", kestrix::load_door32_sys, data, size);
  return 0;
}
