// Fuzz target: the BBSDEV.DRP reader over arbitrary file bytes: a file is
// taken whole or refused with a note, every field within its room, the
// caller's line either none or one the door can open.
#include <cstddef>
#include <cstdint>

#include "dropfile_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dropfile_fuzz::run_modern_reader("BBSDEV.DRP", kestrix::load_bbsdev_drp, data, size);
  return 0;
}
