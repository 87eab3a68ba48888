// Reading EXITINFO.BBS: the file's length tells the variant, the record is
// read into a buffer kept for the write-back, and the layout tables fill
// the control block. Success shows in dropfile_kind; the caller then reads
// the DORINFO1.DEF beside it.
#include <algorithm>

#include "door/base/library_state.h"
#include "door/session/dropfile.h"
#include "door/session/exitinfo.h"
#include "door/session/exitinfo_layout.h"
#include "host/stream.h"
#include "kestrix/control.h"

namespace kestrix {
namespace {

using namespace exitinfo;

void take_terminal_flags() {
  kx_control.caller_ansi = (kx_control.caller_flags & 8) ? 1 : 0;
  kx_control.caller_avatar = (kx_control.caller_flags2 & 2) ? 1 : 0;
}

bool read_exactly(host::Stream& file, uint8_t* buffer, size_t size) { return file.read(buffer, size) == size; }

// The 644-byte record keeps the menus the caller went through in a list of
// 20 and the current one apart. A count beyond the list's room cannot be
// true of this record: it is taken as the 20 there is room for, so no
// entry is ever read from outside the list or stored outside menu_stack.
void fill_644_addition(const uint8_t* record) {
  kx_control.caller_wants_chat = record[kWantsChat644Offset];
  const size_t depth = std::min<size_t>(record[kMenuDepth644Offset], kMenuList644Room);
  kx_control.menu_stack_depth = static_cast<uint8_t>(depth);
  for (size_t i = 0; i < depth; ++i)
    prefixed_to_cstr(kx_control.menu_stack[i], record + kMenuList644Offset + kMenuEntrySize * i, kMenuEntrySize - 1);
  prefixed_to_cstr(kx_control.menu_stack[depth], record + kMenuCurrent644Offset, kMenuEntrySize - 1);
}

bool read_full_record(host::Stream& file) {
  if (!allocate_exitinfo_buffer(&exitinfo_full_record, kFullSize)) return false;
  if (!read_exactly(file, exitinfo_full_record, kFullSize)) return false;
  kx_control.exitinfo_extended = 1;
  kx_control.exitinfo_loaded = 1;
  kx_control.dropfile_kind = kDropExitinfoFull;
  fill_fields(kFullRecordFields, exitinfo_full_record);
  take_terminal_flags();
  return true;
}

bool read_extended_record(host::Stream& file) {
  if (!load_exitinfo_base(file, kSize476)) return false;
  if (!allocate_exitinfo_buffer(&exitinfo_extension, kExtensionSize)) return false;
  if (!read_exactly(file, exitinfo_extension, kExtensionSize)) return false;
  fill_fields(kAddition476Fields, exitinfo_base_record);
  fill_fields(kExtensionFields, exitinfo_extension);
  kx_control.exitinfo_extended = 1;
  kx_control.exitinfo_loaded = 1;
  kx_control.dropfile_kind = kDropExitinfoExtended;
  return true;
}

bool read_644_record(host::Stream& file, size_t length) {
  if (!load_exitinfo_base(file, std::min(length, kSize644))) return false;
  fill_644_addition(exitinfo_base_record);
  kx_control.exitinfo_loaded = 1;
  kx_control.dropfile_kind = kDropExitinfo644;
  return true;
}

bool read_476_record(host::Stream& file, size_t length) {
  if (!load_exitinfo_base(file, length)) return false;
  fill_fields(kAddition476Fields, exitinfo_base_record);
  kx_control.exitinfo_loaded = 1;
  kx_control.dropfile_kind = kDropExitinfo476;
  return true;
}

void read_variant(host::Stream& file, size_t length) {
  if (length >= kFullSize) {
    read_full_record(file);
  } else if (length >= kExtendedSize) {
    read_extended_record(file);
  } else if (length > kSize476) {
    read_644_record(file, length);
  } else if (length >= kMinimumSize) {
    read_476_record(file, length);
  }
}

}  // namespace

bool load_exitinfo_base(host::Stream& file, size_t size) {
  if (size > kSize644) return false;
  if (!allocate_exitinfo_buffer(&exitinfo_base_record, kSize644)) return false;
  if (!read_exactly(file, exitinfo_base_record, size)) return false;
  kx_control.baud = get_le16(exitinfo_base_record + kBaudOffset);
  fill_fields(kBaseFields, exitinfo_base_record);
  take_terminal_flags();
  return true;
}

void load_exitinfo_bbs() {
  kx_control.exitinfo_loaded = 0;
  kx_control.exitinfo_extended = 0;
  host::Stream file;
  if (file.open(join_dir_and_name(found_drop_dir, "EXITINFO.BBS"), host::StreamOpen::kRead,
                host::StreamMode::kBinary) != 0)
    return;
  int64_t length = -1;
  if (file.seek(0, host::SeekFrom::kEnd) == 0) length = file.tell();
  if (length < 0 || file.seek(0, host::SeekFrom::kStart) != 0) return;
  read_variant(file, static_cast<size_t>(length));
  kx_control.more_prompts_on = (kx_control.caller_flags & 4) ? 1 : 0;
}

}  // namespace kestrix
