// Moving EXITINFO.BBS values between the record buffer and kx_control by
// the layout tables, and the record buffers themselves.
//
// Numbers are assembled from little-endian bytes and stored into the field
// as a value of the field's own width (memcpy of a properly typed value),
// so neither the record nor the control block is ever viewed through a
// cast of the other's layout.
#include <cstring>
#include <new>
#include <string_view>

#include "door/session/dropfile.h"
#include "door/session/exitinfo_layout.h"

namespace kestrix::exitinfo {

uint8_t* exitinfo_full_record = nullptr;
uint8_t* exitinfo_base_record = nullptr;
uint8_t* exitinfo_extension = nullptr;

namespace {

uint8_t* field_at(const Binding& b) { return reinterpret_cast<uint8_t*>(&kx_control) + b.field_offset; }

uint32_t get_le(const uint8_t* at, size_t bytes) {
  uint32_t value = 0;
  for (size_t i = bytes; i-- > 0;) value = value << 8 | at[i];
  return value;
}

void put_le(uint8_t* at, size_t bytes, uint32_t value) {
  for (size_t i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t get_field(const Binding& b) {
  const uint8_t* field = field_at(b);
  switch (b.field_size) {
    case 1: {
      uint8_t v;
      std::memcpy(&v, field, 1);
      return v;
    }
    case 2: {
      uint16_t v;
      std::memcpy(&v, field, 2);
      return v;
    }
    default: {
      uint32_t v;
      std::memcpy(&v, field, 4);
      return v;
    }
  }
}

void set_field(const Binding& b, uint32_t value) {
  uint8_t* field = field_at(b);
  switch (b.field_size) {
    case 1: {
      const auto v = static_cast<uint8_t>(value);
      std::memcpy(field, &v, 1);
      break;
    }
    case 2: {
      const auto v = static_cast<uint16_t>(value);
      std::memcpy(field, &v, 2);
      break;
    }
    default:
      std::memcpy(field, &value, 4);
      break;
  }
}

}  // namespace

void fill_fields(std::span<const Binding> table, const uint8_t* record) {
  for (const Binding& b : table) {
    const uint8_t* at = record + b.offset;
    switch (b.form) {
      case Form::kNumber:
        set_field(b, get_le(at, b.bytes));
        break;
      case Form::kLow16:
        set_field(b, (get_field(b) & 0xFFFF0000u) | get_le16(at));
        break;
      case Form::kString: {
        const size_t stride = b.bytes / b.count;
        const size_t element = b.field_size / b.count;
        for (size_t i = 0; i < b.count; ++i)
          prefixed_to_cstr(reinterpret_cast<char*>(field_at(b)) + i * element, at + i * stride, stride - 1);
        break;
      }
      case Form::kBytes:
        std::memcpy(field_at(b), at, b.bytes);
        break;
    }
  }
}

void store_fields(std::span<const Binding> table, uint8_t* record) {
  for (const Binding& b : table) {
    uint8_t* at = record + b.offset;
    switch (b.form) {
      case Form::kNumber:
        put_le(at, b.bytes, get_field(b));
        break;
      case Form::kLow16:
        put_le16(at, static_cast<uint16_t>(get_field(b)));
        break;
      case Form::kString: {
        const size_t stride = b.bytes / b.count;
        const size_t element = b.field_size / b.count;
        for (size_t i = 0; i < b.count; ++i)
          store_string(at + i * stride, stride - 1, reinterpret_cast<const char*>(field_at(b)) + i * element);
        break;
      }
      case Form::kBytes:
        std::memcpy(at, field_at(b), b.bytes);
        break;
    }
  }
}

void store_string(uint8_t* at, size_t capacity, const char* field) {
  // A string the door left as it read it keeps its bytes: one longer than
  // its capacity reads as empty, and writing that back would lose it for
  // the BBS. The capacity is below the field's size, so a field filled to
  // the brim without its NUL is never read past.
  char held[256];
  prefixed_to_cstr(held, at, capacity);
  if (std::string_view(held) == std::string_view(field, strnlen(field, capacity))) return;
  cstr_to_prefixed(at, capacity, field);
}

bool allocate_exitinfo_buffer(uint8_t** buffer, size_t size) {
  delete[] *buffer;
  *buffer = new (std::nothrow) uint8_t[size]();
  return *buffer != nullptr;
}

void release_exitinfo_buffers() {
  for (uint8_t** buffer : {&exitinfo_full_record, &exitinfo_base_record, &exitinfo_extension}) {
    delete[] *buffer;
    *buffer = nullptr;
  }
}

}  // namespace kestrix::exitinfo
