// Fuzz target: the DORINFOn.DEF reader over arbitrary file
// bytes, and the write-back of what it read where the format has one.
#include <cstddef>
#include <cstdint>

#include "dropfile_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dropfile_fuzz::run_text_reader("DORINFO1.DEF", kestrix::load_dorinfo, data, size);
  return 0;
}
