// The caller's fields that the checker compares (see caller_fields.h).
#include "app/caller_fields.h"

#include <cstdio>
#include <cstring>

#include "app/deny_list.h"
#include "door/kestrix.h"

namespace tarnwell {
namespace {

// The kernel step runs now and then while a long user file is searched, so
// carrier, time and the sysop's keys are still watched.
constexpr uint32_t kRecordsPerKernelStep = 256;

// Cleared first, so a short read at the end of the file gives empty fields
// rather than stale bytes. A record past what 32 bits of offset hold is
// past the file's end.
bool read_record(kx_file* users, uint32_t number, UserRecord& record) {
  std::memset(record.bytes, 0, sizeof record.bytes);
  const uint64_t offset = static_cast<uint64_t>(number) * kUserRecordSize;
  bool whole = false;
  if (users != nullptr && offset <= UINT32_MAX && kx_file_seek(users, static_cast<uint32_t>(offset))) {
    whole = kx_file_read(users, record.bytes, sizeof record.bytes) == sizeof record.bytes;
  }
  convert_user_record(record);
  return whole;
}

// The first whole record whose name is `name`; false when none is.
bool find_by_name(kx_file* users, const char* name, UserRecord& record, uint32_t* number) {
  if (name[0] == '\0') return false;
  for (uint32_t n = 0; read_record(users, n, record); ++n) {
    if (entries_match(record.name(), name)) {
      *number = n;
      return true;
    }
    if (n % kRecordsPerKernelStep == kRecordsPerKernelStep - 1) kx_poll();
  }
  return false;
}

bool differs(const char* a, const char* b) { return a[0] != '\0' && !entries_match(a, b); }

}  // namespace

CallerFields fields_from_user_file(kx_file* users, UserRecord& record) {
  CallerFields fields;
  if (kx_control.caller_record_known) {
    read_record(users, kx_control.caller_record, record);
  } else {
    const char* name = kx_control.caller_name[0] != '\0' ? kx_control.caller_name : kx_control.caller_alias;
    uint32_t number = 0;
    bool found = find_by_name(users, name, record, &number);
    if (!found && differs(kx_control.caller_alias, name)) {
      name = kx_control.caller_alias;
      found = find_by_name(users, name, record, &number);
    }
    if (!found) {
      std::memset(record.bytes, 0, sizeof record.bytes);
      char line[160];
      std::snprintf(line, sizeof line, "No user record has the name %s: only the name list is checked", name);
      kx_log_line(line);
      fields.shown_name = name;
      fields.names = {name};
      return fields;
    }
    char line[160];
    std::snprintf(line, sizeof line, "The drop file gives no record number: %s is user record %lu", name,
                  static_cast<unsigned long>(number));
    kx_log_line(line);
  }
  fields.shown_name = record.name();
  fields.names = {record.name()};
  fields.phones = {record.phone()};
  fields.birth_dates = {record.birth_date()};
  return fields;
}

CallerFields fields_from_drop_file() {
  CallerFields fields;
  const char* name = kx_control.caller_name;
  const char* alias = kx_control.caller_alias;
  fields.shown_name = name[0] != '\0' ? name : alias;
  if (name[0] != '\0') fields.names.push_back(name);
  if (differs(alias, name)) fields.names.push_back(alias);
  for (const char* phone : {kx_control.caller_home_phone, kx_control.caller_data_phone}) {
    if (phone[0] != '\0') fields.phones.push_back(phone);
  }
  if (kx_control.caller_birth_date[0] != '\0') fields.birth_dates.push_back(kx_control.caller_birth_date);
  return fields;
}

}  // namespace tarnwell
