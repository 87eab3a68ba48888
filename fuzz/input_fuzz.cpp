// Fuzz target: caller bytes through the input buffer into kx_read_line and
// kx_read_choice, in a local session drawn on the fake screen.
//
// Header bytes: the line's maximum length, the lowest and highest accepted
// characters, and a mode byte (bit 0: choice instead of line; bit 1: the
// keys come from the local keyboard; bits 2-4: how many of the following
// bytes are the choices). The rest are the keys, as many as the buffer
// holds. A carriage return (or the first choice) is put last, so that every
// read ends. The line buffer is exactly max_length + 1 bytes, so a write
// past it is caught; the line must be NUL-terminated within it and hold
// only accepted characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "door/base/library_state.h"
#include "door/scrn/scrn.h"
#include "door/term/input_buffer.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

namespace {

constexpr size_t kHeaderSize = 4;
constexpr uint16_t kBufferSize = 256;   // holds 255 keys
constexpr size_t kMostKeys = kBufferSize - 2;  // room for the closing key

// A quiet local session whose input buffer holds 255 keys.
void preset_buffer() { kx_control.key_buffer_size = kBufferSize; }

void read_a_line(uint16_t max_length, uint8_t lowest, uint8_t highest) {
  std::unique_ptr<char[]> line(new char[max_length + 1]);
  kx_read_line(line.get(), max_length, lowest, highest);
  const size_t length = strnlen(line.get(), max_length + 1u);
  if (length > max_length) std::abort();
  for (size_t i = 0; i < length; ++i) {
    const uint8_t c = static_cast<uint8_t>(line[i]);
    if (c < lowest || c > highest || c == '\r') std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderSize) return 0;
  harness::LocalSession session(preset_buffer, harness::Quiet::kYes);

  const uint16_t max_length = data[0];
  const uint8_t lowest = data[1];
  const uint8_t highest = data[2];
  const uint8_t mode = data[3];
  const uint8_t source = (mode & 0x02) ? kestrix::kKeyFromLocal : kestrix::kKeyFromCaller;
  data += kHeaderSize;
  size -= kHeaderSize;

  std::string choices;
  if (mode & 0x01) {
    const size_t count = 1 + ((mode >> 2) & 7);
    for (size_t i = 0; i < count && i < size; ++i) {
      if (data[i] != 0) choices += static_cast<char>(data[i]);
    }
    const size_t used = count < size ? count : size;
    data += used;
    size -= used;
    if (choices.empty()) choices = "y";
  }

  const size_t keys = size < kMostKeys ? size : kMostKeys;
  for (size_t i = 0; i < keys; ++i) {
    if (!kestrix::input_buffer_put(data[i], source)) std::abort();
  }

  if (mode & 0x01) {
    if (!kestrix::input_buffer_put(static_cast<uint8_t>(choices[0]), source)) std::abort();
    const char answer = kx_read_choice(choices.c_str());
    if (choices.find(answer) == std::string::npos) std::abort();
  } else {
    if (!kestrix::input_buffer_put('\r', source)) std::abort();
    read_a_line(max_length, lowest, highest);
  }
  kx_flush_input();
  return 0;
}
