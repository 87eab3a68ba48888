// Colour changes: the text attribute made current on both sides, and its
// two wire forms.
//
// An AVATAR caller gets the three-byte set-attribute command. An ANSI caller
// gets one select-graphic-rendition sequence carrying only the codes that
// differ from the current attribute, because SGR cannot switch bright or
// blink off on its own: taking either away needs a full reset (code 0) and
// the whole attribute again. The current attribute starts unknown (-1), so
// the first change is always a full one. A caller with neither terminal
// keeps the colour it has, and last_error says why.
//
// Offers: kx_set_colour; build_colour_change and ansi_foreground_code
// (output_internal.h).
#include <array>
#include <cstdio>

#include "door/base/upward.h"
#include "door/com/com.h"
#include "door/scrn/scrn.h"
#include "door/term/output.h"
#include "door/term/output_internal.h"
#include "kestrix/control.h"

namespace kestrix::output {
namespace {

constexpr uint8_t kForegroundBits = 0x07;
constexpr uint8_t kBrightBit = 0x08;
constexpr uint8_t kBackgroundBits = 0x70;
constexpr uint8_t kBlinkBit = 0x80;

constexpr uint8_t kAvatarCommand = 0x16;   // ^V starts an AVATAR/0 command
constexpr uint8_t kAvatarSetAttribute = 0x01;

// ANSI numbers its colours black, red, green, yellow, blue, magenta, cyan,
// white; the PC's order swaps red with blue and yellow with cyan.
constexpr std::array<uint8_t, 8> kAnsiForeground = {30, 34, 32, 36, 31, 35, 33, 37};
constexpr uint8_t kAnsiBackgroundOffset = 10;

constexpr uint8_t kSgrReset = 0;
constexpr uint8_t kSgrBright = 1;
constexpr uint8_t kSgrBlink = 5;

struct sgr_codes {
  std::array<uint8_t, 5> code{};
  size_t count = 0;
  void add(uint8_t value) { code[count++] = value; }
};

sgr_codes ansi_codes(int16_t current, uint8_t wanted, bool full_colour_codes) {
  const uint8_t was = static_cast<uint8_t>(current);
  const bool known = current != -1;
  const bool drops_blink = known && (was & kBlinkBit) && !(wanted & kBlinkBit);
  const bool drops_bright = known && (was & kBrightBit) && !(wanted & kBrightBit);
  const bool full_reset = !known || full_colour_codes || drops_blink || drops_bright;

  const uint8_t foreground = ansi_foreground_code(wanted & kForegroundBits);
  const uint8_t background =
      static_cast<uint8_t>(ansi_foreground_code((wanted & kBackgroundBits) >> 4) + kAnsiBackgroundOffset);

  sgr_codes codes;
  if (full_reset) {
    codes.add(kSgrReset);
    if (wanted & kBlinkBit) codes.add(kSgrBlink);
    if (wanted & kBrightBit) codes.add(kSgrBright);
    codes.add(foreground);
    codes.add(background);
    return codes;
  }
  if ((wanted & kBlinkBit) && !(was & kBlinkBit)) codes.add(kSgrBlink);
  if ((wanted & kBrightBit) && !(was & kBrightBit)) codes.add(kSgrBright);
  if ((wanted & kForegroundBits) != (was & kForegroundBits)) codes.add(foreground);
  if ((wanted & kBackgroundBits) != (was & kBackgroundBits)) codes.add(background);
  return codes;
}

// ESC [ codes joined by ';' m; nothing when there are no codes.
size_t write_sgr(const sgr_codes& codes, char* out, size_t size) {
  if (codes.count == 0) return 0;
  size_t length = static_cast<size_t>(std::snprintf(out, size, "\x1b["));
  for (size_t i = 0; i < codes.count; ++i) {
    length += static_cast<size_t>(
        std::snprintf(out + length, size - length, i == 0 ? "%u" : ";%u", codes.code[i]));
  }
  length += static_cast<size_t>(std::snprintf(out + length, size - length, "m"));
  return length;
}

}  // namespace

uint8_t ansi_foreground_code(uint8_t colour) { return kAnsiForeground[colour & kForegroundBits]; }

colour_change build_colour_change(int16_t current, uint8_t wanted, bool avatar, bool ansi,
                                  bool full_colour_codes) {
  colour_change change{};
  if (avatar) {
    change.accepted = true;
    if (current == wanted && !full_colour_codes) return change;
    change.make_current = true;
    change.bytes[0] = static_cast<char>(kAvatarCommand);
    change.bytes[1] = static_cast<char>(kAvatarSetAttribute);
    change.bytes[2] = static_cast<char>(wanted);
    change.length = 3;
    return change;
  }
  if (ansi) {
    change.accepted = true;
    change.make_current = true;
    change.length = write_sgr(ansi_codes(current, wanted, full_colour_codes), change.bytes,
                              sizeof change.bytes);
    return change;
  }
  return change;  // a plain terminal has no colour to change
}

}  // namespace kestrix::output

void kx_set_colour(int16_t attribute) {
  const kestrix::PublicOperation operation;
  kestrix::ensure_session();
  if (attribute == -1) return;
  const uint8_t wanted = static_cast<uint8_t>(attribute);
  const kestrix::output::colour_change change = kestrix::output::build_colour_change(
      kx_control.current_attribute, wanted, kx_control.caller_avatar != 0, kx_control.caller_ansi != 0,
      kx_control.full_colour_codes != 0);
  if (!change.accepted) {
    kx_control.last_error = KX_ERR_NO_GRAPHICS;
    return;
  }
  if (!change.make_current) return;
  // AVATAR makes the attribute current before the send, ANSI after it. Only
  // a kernel step running inside the send can tell, and it has always
  // been so.
  auto make_current = [wanted] {
    kx_control.current_attribute = wanted;
    phys_set_attribute(wanted);
  };
  const bool before = kx_control.caller_avatar != 0;
  if (before) make_current();
  if (change.length > 0) kx_write_block(change.bytes, static_cast<int16_t>(change.length), 0);
  if (!before) make_current();
}
