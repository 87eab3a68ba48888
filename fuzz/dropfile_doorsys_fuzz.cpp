// Fuzz target: the DOOR.SYS (both forms) reader over arbitrary file
// bytes, and the write-back of what it read where the format has one.
#include <cstddef>
#include <cstdint>

#include "dropfile_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dropfile_fuzz::run_text_reader("DOOR.SYS", kestrix::load_door_sys, data, size);
  return 0;
}
