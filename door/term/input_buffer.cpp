/*
 * Keeps keys and their sources in two parallel arrays used as one ring: put advances only head,
 * take only tail, and equal indices mean empty.
 */
#include "door/term/input_buffer.h"

#include <memory>
#include <new>

namespace kestrix {
namespace {

struct InputBuffer {
  std::unique_ptr<uint8_t[]> keys;
  std::unique_ptr<uint8_t[]> sources;
  uint16_t size = 0;
  uint16_t head = 0;  // where the next key is stored
  uint16_t tail = 0;  // where the next key is taken
};

InputBuffer buffer;

}  // namespace

bool input_buffer_allocate(uint16_t size) {
  if (size == 0) size = 256;
  if (size != buffer.size || !buffer.keys) {
    std::unique_ptr<uint8_t[]> keys(new (std::nothrow) uint8_t[size]);
    std::unique_ptr<uint8_t[]> sources(new (std::nothrow) uint8_t[size]);
    // Neither old array is replaced until both new ones exist, so a failed resize keeps the
    // pending keys.
    if (!keys || !sources) return false;
    buffer.keys = std::move(keys);
    buffer.sources = std::move(sources);
    buffer.size = size;
  }
  // Indices left from a larger size could lie beyond the new arrays.
  input_buffer_flush();
  return true;
}

bool input_buffer_put(uint8_t key, uint8_t source) {
  // Before allocation the size is 0, and the modulo below would divide by it.
  if (buffer.size == 0) return false;
  // With size 256 and head 255, next is 0; if tail is 0 too, storing would make a full ring look
  // empty.
  const uint16_t next = static_cast<uint16_t>((buffer.head + 1) % buffer.size);
  if (next == buffer.tail) return false;
  buffer.keys[buffer.head] = key;
  buffer.sources[buffer.head] = source;
  buffer.head = next;
  return true;
}

bool input_buffer_take(uint8_t* key, uint8_t* source) {
  if (buffer.head == buffer.tail) return false;
  *key = buffer.keys[buffer.tail];
  *source = buffer.sources[buffer.tail];
  buffer.tail = static_cast<uint16_t>((buffer.tail + 1) % buffer.size);
  return true;
}

bool input_buffer_empty() { return buffer.head == buffer.tail; }

void input_buffer_flush() { buffer.head = buffer.tail = 0; }

}  // namespace kestrix
