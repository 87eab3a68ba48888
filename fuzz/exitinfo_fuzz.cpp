// Fuzz target: EXITINFO.BBS of any length and bytes, read and written back.
//
// With the door having changed nothing and taken no time, the write-back
// must return every byte the file had, except a menu count of the 644-byte
// record beyond the 20 its list has room for (cut to 20); a file shorter
// than its variant grows to the variant's size with zeros.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "door/session/exitinfo.h"
#include "dropfile_fuzz_support.h"
#include "host/clock.h"

namespace {

constexpr size_t kMenuCount644 = 0x1C6;

size_t written_size(uint8_t kind, size_t length) {
  switch (kind) {
    case kestrix::kDropExitinfo476: return length < 476 ? 476 : length;
    case kestrix::kDropExitinfo644: return length < 644 ? 644 : length;
    default: return length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Sizes beyond the largest variant add nothing but time.
  if (size > 2400) size = 2400;
  const std::string path = dropfile_fuzz::write_input("EXITINFO.BBS", data, size);
  dropfile_fuzz::fresh_state();
  std::snprintf(kestrix::found_drop_dir, kestrix::kFoundPathSize, "%s", dropfile_fuzz::directory("EXITINFO.BBS"));
  kestrix::load_exitinfo_bbs();
  dropfile_fuzz::check_fields(false);
  const uint8_t kind = kx_control.dropfile_kind;
  if (kind == kestrix::kDropNone) {
    if (size >= 452 || kx_control.exitinfo_loaded) std::abort();
    kestrix::save_exitinfo_bbs();  // releases what a failed read left
    return 0;
  }
  kestrix::session_start_time = host::clock().seconds();
  kestrix::start_minutes_left = kx_control.caller_minutes_left;
  kestrix::save_exitinfo_bbs();

  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  const std::string after = all.str();
  if (after.size() != written_size(kind, size)) std::abort();
  for (size_t i = 0; i < after.size(); ++i) {
    const uint8_t was = i < size ? data[i] : 0;
    const uint8_t now = static_cast<uint8_t>(after[i]);
    if (kind == kestrix::kDropExitinfo644 && i == kMenuCount644 && was > 20 && now == 20) continue;
    if (now != was) std::abort();
  }
  return 0;
}
