/*
 * Runs a small state machine over the bytes: needed_ counts the continuation bytes still owed,
 * lead_byte() sets it together with code_point_ and lowest_, decode() shifts in six bits for each
 * continuation, and finish() turns the completed value into one key.
 */
#include "host/utf8_input.h"

#include "host/cp437.h"

namespace host {
namespace {

bool continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

void Utf8InputDecoder::decode(const uint8_t* bytes, size_t size, std::string* keys) {
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = bytes[i];
    if (needed_ == 0) {
      lead_byte(byte, keys);
      continue;
    }
    if (!continuation(byte)) {
      // The character was cut short: one stand-in for it, and the byte
      // starts afresh.
      needed_ = 0;
      keys->push_back(static_cast<char>(kStandIn));
      lead_byte(byte, keys);
      continue;
    }
    code_point_ = (code_point_ << 6) | (byte & 0x3F);
    if (--needed_ == 0) finish(keys);
  }
}

void Utf8InputDecoder::lead_byte(uint8_t byte, std::string* keys) {
  static constexpr struct {
    uint8_t mask;
    uint8_t value;
    int continuations;
    char32_t lowest;
  } kLeads[] = {
      {0xE0, 0xC0, 1, 0x80},
      {0xF0, 0xE0, 2, 0x800},
      {0xF8, 0xF0, 3, 0x10000},
  };
  if (byte < 0x80) {
    keys->push_back(static_cast<char>(byte));
    return;
  }
  for (const auto& lead : kLeads) {
    if ((byte & lead.mask) != lead.value) continue;
    // Keeps the lead's payload bits: 0xC3 gives 3, and a following 0xA9 makes (3 << 6) | 0x29 =
    // 0xE9, which is é.
    code_point_ = byte & static_cast<uint8_t>(~lead.mask);
    needed_ = lead.continuations;
    lowest_ = lead.lowest;
    return;
  }
  keys->push_back(static_cast<char>(kStandIn));  // a stray continuation or 0xF8-0xFF
}

void Utf8InputDecoder::finish(std::string* keys) {
  // The lower bound catches overlong forms: 0xC0 0x80 decodes to 0, below the 0x80 a two-byte form
  // must reach.
  const bool valid = code_point_ >= lowest_ && code_point_ <= 0x10FFFF &&
                     !(code_point_ >= 0xD800 && code_point_ <= 0xDFFF);
  uint8_t byte = kStandIn;
  if (valid && !cp437_from_unicode(code_point_, &byte)) byte = kStandIn;
  keys->push_back(static_cast<char>(byte));
}

}  // namespace host
