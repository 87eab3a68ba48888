// Writing EXITINFO.BBS back at session end: the fields go back into the
// record buffer read at start, so every byte the door does not interpret
// returns unchanged, and the record is written over the file in place.
//
// The file is opened for update, never truncated: the record keeps its
// length, and bytes after the variant's size stay in the file. An update
// cut short by the door being killed can leave part of the record new and
// part old, but never a shorter file.
#include <algorithm>

#include "door/base/library_state.h"
#include "door/session/dropfile.h"
#include "door/session/exitinfo.h"
#include "door/session/exitinfo_layout.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/stream.h"
#include "kestrix/control.h"

namespace kestrix {
namespace {

using namespace exitinfo;

bool write_exactly(host::Stream& file, const uint8_t* buffer, size_t size) { return file.write(buffer, size) == size; }

void store_476_addition(uint8_t* record) { store_fields(kAddition476Fields, record); }

void store_644_addition(uint8_t* record) {
  record[kWantsChat644Offset] = kx_control.caller_wants_chat;
  // Never more entries than the record's list has room for, whatever the
  // application left in menu_stack_depth.
  const size_t depth = std::min<size_t>(kx_control.menu_stack_depth, kMenuList644Room);
  record[kMenuDepth644Offset] = static_cast<uint8_t>(depth);
  for (size_t i = 0; i < depth; ++i)
    store_string(record + kMenuList644Offset + kMenuEntrySize * i, kMenuEntrySize - 1, kx_control.menu_stack[i]);
  store_string(record + kMenuCurrent644Offset, kMenuEntrySize - 1, kx_control.menu_stack[depth]);
}

// The minutes the door took from the caller beyond the time spent in it;
// the record's time limit loses them. The same figure as session end's.
int16_t minutes_taken_by_door() {
  const auto elapsed = static_cast<uint32_t>(host::clock().seconds() - session_start_time) / 60u;
  return static_cast<int16_t>(start_minutes_left - kx_control.caller_minutes_left - static_cast<int32_t>(elapsed));
}

void write_record(host::Stream& file) {
  switch (kx_control.dropfile_kind) {
    case kDropExitinfoFull:
      if (exitinfo_full_record == nullptr) return;
      store_fields(kFullRecordFields, exitinfo_full_record);
      write_exactly(file, exitinfo_full_record, kFullSize);
      return;
    case kDropExitinfo476:
      if (exitinfo_base_record == nullptr) return;
      store_476_addition(exitinfo_base_record);
      store_exitinfo_base(file, kSize476);
      return;
    case kDropExitinfoExtended:
      if (exitinfo_base_record == nullptr || exitinfo_extension == nullptr) return;
      store_fields(kExtensionFields, exitinfo_extension);
      store_476_addition(exitinfo_base_record);
      store_exitinfo_base(file, kSize476);
      write_exactly(file, exitinfo_extension, kExtensionSize);
      return;
    case kDropExitinfo644:
      if (exitinfo_base_record == nullptr) return;
      store_644_addition(exitinfo_base_record);
      store_exitinfo_base(file, kSize644);
      return;
    default:
      return;
  }
}

}  // namespace

bool store_exitinfo_base(host::Stream& file, size_t size) {
  uint8_t* record = exitinfo_base_record;
  if (record == nullptr || size > kSize644) return false;
  store_fields(kBaseFields, record);
  const auto limit = static_cast<int16_t>(get_le16(record + kTimeLimitOffset));
  put_le16(record + kTimeLimitOffset, static_cast<uint16_t>(limit - minutes_taken_by_door()));
  const bool written = write_exactly(file, record, size);
  delete[] exitinfo_base_record;
  exitinfo_base_record = nullptr;
  return written;
}

void save_exitinfo_bbs() {
  host::Stream file;
  if (file.open(join_dir_and_name(found_drop_dir, "EXITINFO.BBS"), host::StreamOpen::kReadWrite,
                host::StreamMode::kBinary) == 0) {
    write_record(file);
    file.close();
  }
  release_exitinfo_buffers();
}

}  // namespace kestrix
