// Writing text: the one path by which bytes reach the caller, and the local
// screen drawn alongside.
//
// kx_write_block is where the library's remote sends end up: it runs the
// kernel step before and after, so that any output keeps carrier, time and
// the sysop's keys watched, and queues the block with one port request when
// the session is remote (baud not 0). The other writers draw the local side
// themselves and send through it, except single characters, which go
// straight to the port and run the kernel only every few clock ticks (a
// step per character would cost far more than the character), and a
// display file's lines, which go straight to the port after the step the
// display runs before each line.
//
// Offers: kx_write_block, kx_write_text, kx_write_char, kx_send_char,
// kx_write_repeated; build_repeat and kernel_step_due (output_internal.h).
#include <cstring>

#include "door/base/upward.h"
#include "door/com/com.h"
#include "door/scrn/scrn.h"
#include "door/term/gathered_output.h"
#include "door/term/output.h"
#include "door/term/output_internal.h"
#include "door/util/kx_assert.h"
#include "host/clock.h"
#include "host/host.h"
#include "kestrix/control.h"

namespace kestrix::output {
namespace {

constexpr uint32_t kTicksBetweenSteps = 4;  // about 0.22 s
constexpr uint8_t kAvatarRepeat = 0x19;      // ^Y character count

// The AVATAR prefix, then the text area: 255 characters and a NUL.
char repeat_buffer[kRepeatPrefixSize + 255 + 1];

}  // namespace

repeat_sequence build_repeat(uint8_t ch, uint8_t count, bool avatar) {
  char* text = repeat_buffer + kRepeatPrefixSize;
  std::memset(text, ch, count);
  text[count] = '\0';
  if (avatar) {
    repeat_buffer[0] = static_cast<char>(kAvatarRepeat);
    repeat_buffer[1] = static_cast<char>(ch);
    repeat_buffer[2] = static_cast<char>(count);
    return {text, repeat_buffer, static_cast<int16_t>(kRepeatPrefixSize)};
  }
  return {text, text, count};
}

bool kernel_step_due(uint32_t now_ticks, uint32_t last_step_ticks) {
  // 64 bits, so a stamp near the top of the range cannot wrap the sum.
  return now_ticks >= uint64_t{last_step_ticks} + kTicksBetweenSteps || now_ticks < last_step_ticks;
}

}  // namespace kestrix::output

void kx_write_block(const char* text, int16_t length, uint8_t local_echo) {
  const kestrix::PublicOperation operation;
  kestrix::ensure_session();
  KX_ASSERT("term", text != nullptr);
  KX_ASSERT("term", length >= 0);
  kx_poll();
  kestrix::hand_on_gathered_output();  // a display's gathered lines go before this
  if (kx_control.baud != 0) kx_port_send_block(reinterpret_cast<const uint8_t*>(text), length);
  if (local_echo) {
    for (int16_t i = 0; i < length; ++i) phys_write_char(static_cast<uint8_t>(text[i]));
  }
  kx_poll();
}

void kx_write_text(const char* text) {
  const kestrix::PublicOperation operation;
  kestrix::ensure_session();
  KX_ASSERT("term", text != nullptr);
  // Longer texts than the largest block (never the library's own) go out
  // in pieces of it.
  const size_t length = std::strlen(text);
  size_t sent = 0;
  do {
    const size_t piece = length - sent < kestrix::kLargestPortBlock ? length - sent : kestrix::kLargestPortBlock;
    kx_write_block(text + sent, static_cast<int16_t>(piece), 0);
    sent += piece;
  } while (sent < length);
  phys_write_string(text);
}

void kx_write_char(uint8_t ch) {
  const kestrix::PublicOperation operation;
  kestrix::ensure_session();
  phys_write_char(ch);
  kx_send_char(ch);
}

void kx_send_char(uint8_t ch) {
  const kestrix::PublicOperation operation;
  kestrix::ensure_session();
  if (kx_control.baud != 0) kx_port_send_byte(ch);
  if (kestrix::output::kernel_step_due(host::clock().ticks(), kx_control.last_kernel_tick)) kx_poll();
}

void kx_write_repeated(uint8_t ch, uint8_t count) {
  const kestrix::PublicOperation operation;
  kestrix::ensure_session();
  if (count == 0) return;
  const kestrix::output::repeat_sequence sequence =
      kestrix::output::build_repeat(ch, count, kx_control.caller_avatar != 0);
  phys_write_string(sequence.local_text);
  kx_write_block(sequence.send, sequence.send_length, 0);
}
