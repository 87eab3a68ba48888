// The caller's fields that the checker compares (see caller_fields.h).
#include "app/caller_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <kestrix/kestrix.h>

namespace tarnwell {
namespace {

// The kernel step runs now and then while a long user file is searched, so
// carrier, time and the sysop's keys are still watched.
constexpr uint32_t kRecordsPerKernelStep = 256;

// The values of dropfile_kind whose caller's name came from a DORINFO
// file: DORINFOn.DEF alone, or beside EXITINFO.BBS of any size.
constexpr uint8_t kNameFromDorinfo[] = {0, 1, 2, 8, 11};

// The one name of a doubled DORINFO name; lives for the run, as the
// fields point into it.
char one_name[sizeof kx_control.caller_name];

// "Opsy Opsy" (two equal halves, letters of either case, one blank between)
// gives "Opsy"; any other name gives none.
const char* undoubled(const char* name) {
  const size_t length = std::strlen(name);
  const size_t half = length / 2;
  if (length < 3 || length % 2 == 0 || name[half] != ' ') return nullptr;
  if (!entries_match(std::string_view(name, half), name + half + 1, half)) return nullptr;
  std::memcpy(one_name, name, half);
  one_name[half] = '\0';
  return one_name;
}

bool differs_from_all(const char* name, const std::vector<const char*>& names) {
  return std::none_of(names.begin(), names.end(), [name](const char* n) { return entries_match(n, name); });
}

// The caller's names as the drop file gives them (caller_fields.h), none
// empty, none twice.
std::vector<const char*> drop_file_names() {
  std::vector<const char*> names;
  const char* name = kx_control.caller_name;
  if (name[0] != '\0') names.push_back(name);
  const bool from_dorinfo = std::count(std::begin(kNameFromDorinfo), std::end(kNameFromDorinfo),
                                       kx_control.dropfile_kind) != 0;
  if (const char* one = from_dorinfo ? undoubled(name) : nullptr) names.push_back(one);
  const char* alias = kx_control.caller_alias;
  if (alias[0] != '\0' && differs_from_all(alias, names)) names.push_back(alias);
  return names;
}

// The name the caller is greeted with: a doubled name's one name rather
// than the doubling.
const char* shown_of(const std::vector<const char*>& names) {
  if (names.empty()) return "";
  return names.size() > 1 && names[1] == one_name ? names[1] : names[0];
}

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
  for (uint32_t n = 0; read_record(users, n, record); ++n) {
    if (entries_match(record.name(), name)) {
      *number = n;
      return true;
    }
    if (n % kRecordsPerKernelStep == kRecordsPerKernelStep - 1) kx_poll();
  }
  return false;
}

// The record of the first of the caller's names that has one.
bool find_caller(kx_file* users, const std::vector<const char*>& names, UserRecord& record) {
  for (const char* name : names) {
    uint32_t number = 0;
    if (!find_by_name(users, name, record, &number)) continue;
    char line[160];
    std::snprintf(line, sizeof line, "The drop file gives no record number: %s is user record %lu", name,
                  static_cast<unsigned long>(number));
    kx_log_line(line);
    return true;
  }
  return false;
}

}  // namespace

CallerFields fields_from_user_file(kx_file* users, UserRecord& record) {
  CallerFields fields;
  if (kx_control.caller_record_known) {
    read_record(users, kx_control.caller_record, record);
  } else {
    const std::vector<const char*> names = drop_file_names();
    if (!find_caller(users, names, record)) {
      std::memset(record.bytes, 0, sizeof record.bytes);
      fields.shown_name = shown_of(names);
      char line[160];
      std::snprintf(line, sizeof line, "No user record has the name %s: only the name list is checked",
                    fields.shown_name);
      kx_log_line(line);
      fields.names = names;
      return fields;
    }
  }
  fields.shown_name = record.name();
  fields.names = {record.name()};
  fields.phones = {record.phone()};
  fields.birth_dates = {record.birth_date()};
  return fields;
}

CallerFields fields_from_drop_file() {
  CallerFields fields;
  fields.names = drop_file_names();
  fields.shown_name = shown_of(fields.names);
  for (const char* phone : {kx_control.caller_home_phone, kx_control.caller_data_phone}) {
    if (std::strpbrk(phone, "0123456789") != nullptr) fields.phones.push_back(phone);
  }
  if (kx_control.caller_birth_date[0] != '\0') fields.birth_dates.push_back(kx_control.caller_birth_date);
  fields.name_rule = EntryRule::kName;
  fields.phone_rule = EntryRule::kPhone;
  fields.date_rule = EntryRule::kDate;
  return fields;
}

}  // namespace tarnwell
