// Fuzz target: the CHAIN.TXT reader over arbitrary file
// bytes, and the write-back of what it read where the format has one.
#include <cstddef>
#include <cstdint>

#include "dropfile_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dropfile_fuzz::run_text_reader("CHAIN.TXT", kestrix::load_chain_txt, data, size);
  return 0;
}
