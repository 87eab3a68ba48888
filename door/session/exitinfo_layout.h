// EXITINFO.BBS layouts: where each control-block field lies in the record,
// as tables of {record offset, width, form, field}.
//
// The record is read into a buffer that is kept for the write-back; the
// tables move values between that buffer and kx_control in both
// directions, little-endian, byte by byte. Bytes that no table names are
// never touched, so they go back to the file as they came.
//
// Offers:
//   sizes and offsets of the variants; Form, Binding and the table entry
//   macros; kBaseFields, kAddition476Fields, kExtensionFields,
//   kFullRecordFields; fill_fields, store_fields; get_le16, put_le16;
//   the record buffers and release_exitinfo_buffers
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kestrix/control.h"

namespace kestrix::exitinfo {

// Sizes of the variants, in bytes.
constexpr size_t kMinimumSize = 452;   // below this nothing is read
constexpr size_t kSize476 = 476;       // base record with the 476-byte addition
constexpr size_t kSize644 = 644;       // base record with the 644-byte addition
constexpr size_t kExtendedSize = 1493; // 476 and the extension
constexpr size_t kExtensionSize = 1017;
constexpr size_t kFullSize = 2363;

// Offsets the tables do not cover, because code treats them.
constexpr size_t kBaudOffset = 0x000;            // read, left as read in the base write-back
constexpr size_t kTimeLimitOffset = 0x1B3;       // adjusted by the write-back
constexpr size_t kWantsChat644Offset = 0x1C5;
constexpr size_t kMenuDepth644Offset = 0x1C6;
constexpr size_t kMenuList644Offset = 0x1C7;
constexpr size_t kMenuCurrent644Offset = 0x27B;
constexpr size_t kMenuList644Room = 20;          // entries the 644-byte record has room for
constexpr size_t kMenuEntrySize = 9;             // a string of 8

enum class Form : uint8_t {
  kNumber,  // little-endian, zero-extended into the field; its low bytes are written back
  kLow16,   // 16 bits into the low half of a 32-bit field, whose high half stays
  kString,  // `count` length-prefixed strings, one after another
  kBytes,   // carried as they are
};

struct Binding {
  uint16_t offset;        // in the record
  uint16_t bytes;         // in the record
  Form form;
  uint8_t count;          // strings in a row (kString), else 1
  uint16_t field_offset;  // in kx_control_record
  uint16_t field_size;    // the whole field
};

#define KX_EI_NUMBER(offset, bytes, field) \
  Binding { offset, bytes, Form::kNumber, 1, offsetof(kx_control_record, field), sizeof(kx_control_record::field) }
#define KX_EI_LOW16(offset, field) \
  Binding { offset, 2, Form::kLow16, 1, offsetof(kx_control_record, field), sizeof(kx_control_record::field) }
#define KX_EI_STRINGS(offset, count, capacity, field)                                          \
  Binding {                                                                                    \
    offset, (count) * ((capacity) + 1), Form::kString, count, offsetof(kx_control_record, field), \
        sizeof(kx_control_record::field)                                                       \
  }
#define KX_EI_STRING(offset, capacity, field) KX_EI_STRINGS(offset, 1, capacity, field)
#define KX_EI_BYTES(offset, bytes, field) \
  Binding { offset, bytes, Form::kBytes, 1, offsetof(kx_control_record, field), sizeof(kx_control_record::field) }

// The base record, offsets 0x000 to 0x1C4 of every variant but the full
// one; baud (0x000) and the time limit (0x1B3) are handled apart.
inline constexpr Binding kBaseFields[] = {
    KX_EI_NUMBER(0x002, 4, board_call_count),
    KX_EI_STRING(0x006, 35, last_caller_name),  // 0x02A: 128 bytes not read
    KX_EI_STRING(0x0AA, 8, board_stats_date),
    KX_EI_BYTES(0x0B3, 62, board_usage_block),
    KX_EI_STRING(0x0F1, 35, caller_name),
    KX_EI_STRING(0x115, 25, caller_city),
    KX_EI_STRING(0x12F, 15, caller_password),
    KX_EI_STRING(0x13F, 12, caller_data_phone),
    KX_EI_STRING(0x14C, 12, caller_home_phone),
    KX_EI_STRING(0x159, 5, caller_last_time),
    KX_EI_STRING(0x15F, 8, caller_last_date),
    KX_EI_NUMBER(0x168, 1, caller_flags),
    KX_EI_BYTES(0x169, 4, caller_flag_sets),
    KX_EI_NUMBER(0x16D, 2, caller_credit),
    KX_EI_NUMBER(0x16F, 2, caller_pending),
    KX_EI_NUMBER(0x171, 2, caller_messages_posted),
    KX_EI_LOW16(0x173, caller_last_read),
    KX_EI_NUMBER(0x175, 2, caller_security),
    KX_EI_NUMBER(0x177, 2, caller_call_count),
    KX_EI_NUMBER(0x179, 2, caller_uploads),
    KX_EI_NUMBER(0x17B, 2, caller_downloads),
    KX_EI_NUMBER(0x17D, 2, caller_upload_kb),
    KX_EI_NUMBER(0x17F, 2, caller_download_kb),
    KX_EI_NUMBER(0x181, 2, caller_today_kb),
    KX_EI_NUMBER(0x183, 2, caller_minutes_used),
    KX_EI_NUMBER(0x185, 2, caller_screen_rows),
    KX_EI_NUMBER(0x187, 1, caller_password_age),
    KX_EI_NUMBER(0x188, 1, caller_flags2),
    KX_EI_NUMBER(0x189, 1, caller_group),
    KX_EI_NUMBER(0x18A, 2, caller_extra_record),  // 0x18C: 3 bytes not read
    KX_EI_NUMBER(0x18F, 1, caller_flags3),
    KX_EI_STRING(0x190, 5, event_time),
    KX_EI_BYTES(0x196, 3, event_info),
    KX_EI_STRING(0x199, 8, event_last_date),
    KX_EI_BYTES(0x1A2, 2, mail_entered),
    KX_EI_STRING(0x1A4, 5, login_time),
    KX_EI_STRING(0x1AA, 8, login_date),  // 0x1B3: the time limit
    KX_EI_NUMBER(0x1B5, 4, login_seconds),
    KX_EI_NUMBER(0x1B9, 4, session_credit),
    KX_EI_NUMBER(0x1BD, 2, caller_record),
    KX_EI_NUMBER(0x1BF, 2, read_through),
    KX_EI_NUMBER(0x1C1, 2, page_count),
    KX_EI_NUMBER(0x1C3, 2, download_limit_kb),
};

// The 476-byte addition (variants of 452 to 476 and of 1493 to 2362 bytes).
inline constexpr Binding kAddition476Fields[] = {
    KX_EI_STRING(0x1C5, 5, dropfile_created_time),
    KX_EI_STRING(0x1CB, 15, logon_password),
    KX_EI_NUMBER(0x1DB, 1, caller_wants_chat),
};

// The extension of the 1493-byte variant, at file offset 476; offsets are
// the extension's own.
inline constexpr Binding kExtensionFields[] = {
    KX_EI_NUMBER(0x000, 2, deducted_minutes),
    KX_EI_STRINGS(0x002, 50, 8, menu_stack),
    KX_EI_NUMBER(0x1C4, 1, menu_stack_depth),
    KX_EI_STRING(0x1C5, 35, caller_alias),
    KX_EI_STRING(0x1E9, 80, caller_comment),
    KX_EI_STRING(0x23A, 8, caller_first_date),
    KX_EI_BYTES(0x243, 25, caller_combined_block),  // its first 25 bytes
    KX_EI_STRING(0x25C, 8, caller_birth_date),
    KX_EI_STRING(0x265, 8, caller_expiry_date),
    KX_EI_NUMBER(0x26E, 1, caller_screen_width),
    KX_EI_NUMBER(0x26F, 1, caller_message_area),
    KX_EI_NUMBER(0x270, 1, caller_file_area),
    KX_EI_NUMBER(0x271, 1, caller_language),
    KX_EI_NUMBER(0x272, 1, caller_date_format),
    KX_EI_STRING(0x273, 35, caller_forward_to),  // 0x297: 43 bytes not read
    KX_EI_NUMBER(0x2C2, 1, error_free_connection),
    KX_EI_NUMBER(0x2C3, 1, sysop_next),
    KX_EI_NUMBER(0x2C4, 1, extended_session),
    KX_EI_STRINGS(0x2C5, 5, 40, session_strings),
    KX_EI_BYTES(0x392, 3, held_attributes),  // 0x395: 100 bytes not read
};

// The full 2363-byte record.
inline constexpr Binding kFullRecordFields[] = {
    KX_EI_NUMBER(0x000, 2, baud),
    KX_EI_NUMBER(0x002, 4, board_call_count),
    KX_EI_STRING(0x006, 35, last_caller_name),  // 0x02A: 128 bytes not read
    KX_EI_STRING(0x0AA, 8, board_stats_date),
    KX_EI_BYTES(0x0B3, 62, board_usage_block),
    KX_EI_STRING(0x0F1, 35, caller_name),
    KX_EI_STRING(0x115, 25, caller_city),
    KX_EI_STRING(0x12F, 50, caller_organisation),
    KX_EI_STRINGS(0x162, 3, 50, caller_address),
    KX_EI_STRING(0x1FB, 35, caller_alias),
    KX_EI_STRING(0x21F, 80, caller_comment),
    KX_EI_NUMBER(0x270, 4, caller_password_crc),
    KX_EI_STRING(0x274, 15, caller_data_phone),
    KX_EI_STRING(0x284, 15, caller_home_phone),
    KX_EI_STRING(0x294, 5, caller_last_time),
    KX_EI_STRING(0x29A, 8, caller_last_date),
    KX_EI_NUMBER(0x2A3, 1, caller_flags),
    KX_EI_NUMBER(0x2A4, 1, caller_flags2),
    KX_EI_BYTES(0x2A5, 4, caller_flag_sets),
    KX_EI_NUMBER(0x2A9, 4, caller_credit),
    KX_EI_NUMBER(0x2AD, 4, caller_pending),
    KX_EI_NUMBER(0x2B1, 2, caller_messages_posted),
    KX_EI_NUMBER(0x2B3, 2, caller_security),
    KX_EI_NUMBER(0x2B5, 4, caller_last_read),
    KX_EI_NUMBER(0x2B9, 4, caller_call_count),
    KX_EI_NUMBER(0x2BD, 4, caller_uploads),
    KX_EI_NUMBER(0x2C1, 4, caller_downloads),
    KX_EI_NUMBER(0x2C5, 4, caller_upload_kb),
    KX_EI_NUMBER(0x2C9, 4, caller_download_kb),
    KX_EI_NUMBER(0x2CD, 4, caller_today_kb),
    KX_EI_NUMBER(0x2D1, 2, caller_minutes_used),
    KX_EI_NUMBER(0x2D3, 2, caller_screen_rows),
    KX_EI_NUMBER(0x2D5, 1, caller_password_age),
    KX_EI_NUMBER(0x2D6, 2, caller_group),
    KX_EI_BYTES(0x2D8, 200, caller_combined_block),  // 0x3A0: 200 bytes not read
    KX_EI_STRING(0x468, 8, caller_first_date),
    KX_EI_STRING(0x471, 8, caller_birth_date),
    KX_EI_STRING(0x47A, 8, caller_expiry_date),
    KX_EI_NUMBER(0x483, 1, caller_screen_width),
    KX_EI_NUMBER(0x484, 1, caller_language),
    KX_EI_NUMBER(0x485, 1, caller_date_format),
    KX_EI_STRING(0x486, 35, caller_forward_to),
    KX_EI_NUMBER(0x4AA, 2, caller_message_area),
    KX_EI_NUMBER(0x4AC, 2, caller_file_area),
    KX_EI_NUMBER(0x4AE, 1, caller_protocol),
    KX_EI_NUMBER(0x4AF, 2, caller_file_group),
    KX_EI_NUMBER(0x4B1, 1, caller_dob_check),
    KX_EI_NUMBER(0x4B2, 1, caller_sex),
    KX_EI_NUMBER(0x4B3, 4, caller_extra_record),
    KX_EI_NUMBER(0x4B7, 2, caller_message_group),  // 0x4B9: 48 bytes not read
    KX_EI_NUMBER(0x4E9, 1, caller_flags3),
    KX_EI_STRING(0x4EA, 5, event_time),
    KX_EI_BYTES(0x4F0, 3, event_info),
    KX_EI_STRING(0x4F3, 8, event_last_date),
    KX_EI_BYTES(0x4FC, 2, mail_entered),
    KX_EI_STRING(0x4FE, 5, login_time),
    KX_EI_STRING(0x504, 8, login_date),
    KX_EI_NUMBER(0x50D, 2, caller_minutes_left),
    KX_EI_NUMBER(0x50F, 4, login_seconds),
    KX_EI_NUMBER(0x513, 2, caller_record),
    KX_EI_NUMBER(0x515, 2, read_through),
    KX_EI_NUMBER(0x517, 2, page_count),
    KX_EI_NUMBER(0x519, 2, download_limit_kb),
    KX_EI_STRING(0x51B, 5, dropfile_created_time),
    KX_EI_NUMBER(0x521, 4, logon_password_crc),
    KX_EI_NUMBER(0x525, 1, caller_wants_chat),
    KX_EI_NUMBER(0x526, 2, deducted_minutes),
    KX_EI_STRINGS(0x528, 50, 8, menu_stack),
    KX_EI_NUMBER(0x6EA, 1, menu_stack_depth),  // 0x6EB: 200 bytes not read
    KX_EI_NUMBER(0x7B3, 1, error_free_connection),
    KX_EI_NUMBER(0x7B4, 1, sysop_next),
    KX_EI_NUMBER(0x7B5, 1, extended_session),
    KX_EI_STRINGS(0x7B6, 5, 40, session_strings),
    KX_EI_BYTES(0x883, 3, held_attributes),
    KX_EI_STRING(0x886, 77, chat_reason),  // 0x8D4: 4 bytes not read
    KX_EI_STRING(0x8D8, 8, cost_menu),
    KX_EI_NUMBER(0x8E1, 2, cost_per_minute),  // 0x8E3: 1 byte not read
    KX_EI_NUMBER(0x8E4, 1, caller_rip),       // 0x8E5: 86 bytes not read, to the end
};

#undef KX_EI_NUMBER
#undef KX_EI_LOW16
#undef KX_EI_STRINGS
#undef KX_EI_STRING
#undef KX_EI_BYTES

// A table is sound when its entries lie in order inside the record and
// each fits its field: a typo in an offset or a field fails the build.
constexpr bool fits_field(const Binding& b) {
  switch (b.form) {
    case Form::kNumber:
      return (b.bytes == 1 || b.bytes == 2 || b.bytes == 4) &&
             (b.field_size == 1 || b.field_size == 2 || b.field_size == 4) && b.bytes <= b.field_size;
    case Form::kLow16:
      return b.bytes == 2 && b.field_size == 4;
    case Form::kString:
      return b.count > 0 && b.bytes % b.count == 0 && b.field_size % b.count == 0 &&
             b.bytes / b.count <= b.field_size / b.count && b.bytes / b.count <= 256;
    case Form::kBytes:
      return b.bytes <= b.field_size;
  }
  return false;
}

constexpr bool table_is_sound(std::span<const Binding> table, size_t record_size) {
  size_t next_free = 0;
  for (const Binding& b : table) {
    if (b.offset < next_free || b.offset + b.bytes > record_size || !fits_field(b)) return false;
    next_free = b.offset + b.bytes;
  }
  return true;
}

static_assert(table_is_sound(kBaseFields, kTimeLimitOffset + 2 + 16));
static_assert(table_is_sound(kAddition476Fields, kSize476));
static_assert(table_is_sound(kExtensionFields, kExtensionSize));
static_assert(table_is_sound(kFullRecordFields, kFullSize));

inline uint16_t get_le16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
inline void put_le16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// Record to control block, and back.
void fill_fields(std::span<const Binding> table, const uint8_t* record);
void store_fields(std::span<const Binding> table, uint8_t* record);
// Writes a string field into its place in the record (capacity at most
// 255), leaving the record as it is when it already reads as that text.
void store_string(uint8_t* at, size_t capacity, const char* field);

// The record buffers, kept from the read to the write-back; null when not
// allocated. The base buffer holds every variant but the full one.
extern uint8_t* exitinfo_full_record;   // kFullSize bytes
extern uint8_t* exitinfo_base_record;   // kSize644 bytes
extern uint8_t* exitinfo_extension;     // kExtensionSize bytes
// Allocates `*buffer` zero-filled (releasing what it held); false when
// memory is short.
bool allocate_exitinfo_buffer(uint8_t** buffer, size_t size);
void release_exitinfo_buffers();

}  // namespace kestrix::exitinfo
