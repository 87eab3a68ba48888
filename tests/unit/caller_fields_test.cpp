// Which fields the checker compares: the user record by number or by name,
// or the drop file's own fields; its two new keys; and the files found next
// to the configuration.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/caller_check.h"
#include "app/caller_fields.h"
#include "app/file_places.h"
#include "app/user_record.h"
#include "door/base/library_state.h"
#include "door/util/util.h"
#include "files_test_support.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

namespace {

using tarnwell::CallerFields;
using tarnwell::UserRecord;

// Builds one record of kUserRecordSize bytes with three fields filled and the rest zero. A field
// is a length byte followed by its text without a terminator, so "Jane Caller" is stored as the
// byte 11 and then 11 characters. The text replaces as many bytes as it has, which keeps the size
// fixed, so records joined together start at multiples of it. Nothing checks a text against the
// width of its field.
std::string user_record(const std::string& name, const std::string& phone, const std::string& birth) {
  std::string bytes(tarnwell::kUserRecordSize, '\0');
  const auto put = [&](size_t offset, const std::string& text) {
    bytes[offset] = static_cast<char>(text.size());
    bytes.replace(offset + 1, text.size(), text);
  };
  put(UserRecord::kNameOffset, name);
  put(UserRecord::kPhoneOffset, phone);
  put(UserRecord::kBirthDateOffset, birth);
  return bytes;
}

// Turns pointers into strings, so that EXPECT_EQ compares the characters and not the addresses.
std::vector<std::string> strings(const std::vector<const char*>& values) { return {values.begin(), values.end()}; }

// A local session with the log off; each case names its caller.
class CallerFieldsTest : public ::testing::Test {
 protected:
  // The order counts, since records are numbered from zero: Sysop is 0 and Ray Dialer is 2. JANE
  // CALLER comes after Jane Caller with another phone, which shows that a search by name stops at
  // the first match. Sysop stands first so that a lookup falling back to record zero would show.
  void SetUp() override {
    dir.write("USERS.DAT", user_record("Sysop", "000-000-0000", "01-01-70") +
                               user_record("Jane Caller", "612-555-0147", "07-14-88") +
                               user_record("Ray Dialer", "900-555-0199", "02-02-77") +
                               user_record("JANE CALLER", "111-111-1111", "11-11-11") +
                               user_record("Opsy", "222-222-2222", "02-22-22") +
                               user_record("Bo Bo", "333-333-3333", "03-03-33"));
  }
  // The record handed over belongs to the fixture and outlives this call, so a pointer in the
  // result that leads into it is still good when the case compares it. The next call is given the
  // same record, so a case must finish with its fields first.
  CallerFields from_user_file() {
    kx_file* users = nullptr;
    EXPECT_EQ(kx_file_open(dir.path("USERS.DAT").c_str(), KX_FILE_BINARY, KX_SHARE_DENY_NONE, &users), 0);
    const CallerFields fields = tarnwell::fields_from_user_file(users, record);
    kx_file_close(users);
    return fields;
  }

  harness::LocalSession session{[] { kx_control.log_disabled = 1; }};
  files_test::TempDir dir;
  UserRecord record{};
};

// The rows follow the order of the lookup. A known number wins over the name, so Jane Caller with
// number 2 gives Ray Dialer. Without a number the name is tried, then the alias, and if neither
// has a record the name alone is left to check.
TEST_F(CallerFieldsTest, TheUserRecordByNumberElseByNameNeverRecordZeroByDefault) {
  static const struct {
    const char* name;
    uint8_t known;
    // Counts only while known is set. The rows by name leave 0 here, which is Sysop's number, and
    // expect another caller or none.
    uint32_t number;
    const char* caller_name;
    const char* alias;
    const char* shown;
    // A list with one empty text is not the same as an empty list: the first is a record whose
    // fields read empty, the second means that no record was taken and there is no phone to
    // compare.
    std::vector<std::string> phones;
    std::vector<std::string> names;
  } cases[] = {
      {"the record number", 1, 2, "Jane Caller", "", "Ray Dialer", {"900-555-0199"}, {"Ray Dialer"}},
      {"a record past the end reads empty", 1, 99999, "Jane Caller", "", "", {""}, {""}},
      {"by name, letters of either case, the first match", 0, 0, "JANE caller", "", "Jane Caller",
       {"612-555-0147"}, {"Jane Caller"}},
      {"by alias when the name has no record", 0, 0, "Nobody Known", "ray dialer", "Ray Dialer",
       {"900-555-0199"}, {"Ray Dialer"}},
      {"no record: only the name is checked", 0, 0, "Nobody Known", "", "Nobody Known", {}, {"Nobody Known"}},
  };
  for (const auto& c : cases) {
    kx_control.caller_record_known = c.known;
    kx_control.caller_record = c.number;
    kx_copy_text(kx_control.caller_name, c.caller_name, sizeof kx_control.caller_name);
    kx_copy_text(kx_control.caller_alias, c.alias, sizeof kx_control.caller_alias);
    const CallerFields fields = from_user_file();
    EXPECT_STREQ(fields.shown_name, c.shown) << c.name;
    EXPECT_EQ(strings(fields.phones), c.phones) << c.name;
    EXPECT_EQ(strings(fields.names), c.names) << c.name;
    // A record brings one birth date along with its one phone, and no record brings neither. Only
    // the count is compared here, not the date.
    EXPECT_EQ(fields.birth_dates.size(), c.phones.size()) << c.name;
  }
}

// An empty field adds no entry, an alias equal to the name in either case is not listed twice, and
// a data phone needs a digit: "612" is kept, "Alice Smith" is not.
TEST_F(CallerFieldsTest, DropFileFieldsAreCheckedOnlyWhenTheFileCarriesThem) {
  static const struct {
    const char* name;
    const char* caller_name;
    const char* alias;
    const char* home;
    const char* data;
    const char* birth;
    // Compared in order: the name comes before the alias, and the home phone before the data
    // phone.
    std::vector<std::string> names, phones, births;
  } cases[] = {
      {"every field", "Jane Caller", "Janey", "612-555-0147", "612-555-0148", "07-14-88",
       {"Jane Caller", "Janey"}, {"612-555-0147", "612-555-0148"}, {"07-14-88"}},
      {"no phones, no birth date (DORINFO)", "Jane Caller", "", "", "", "", {"Jane Caller"}, {}, {}},
      {"alias the same as the name", "Jane Caller", "JANE CALLER", "", "612", "", {"Jane Caller"}, {"612"}, {}},
      {"alias alone (BBSDEV.DRP)", "", "frostbyte", "", "", "", {"frostbyte"}, {}, {}},
      {"a data phone without digits (WWIV's real name)", "Alice Smith", "", "555-222-3333", "Alice Smith", "",
       {"Alice Smith"}, {"555-222-3333"}, {}},
  };
  for (const auto& c : cases) {
    // All five fields are written for each row, the empty ones too, because the control block
    // keeps its values and a phone from the row before would otherwise be checked again.
    kx_copy_text(kx_control.caller_name, c.caller_name, sizeof kx_control.caller_name);
    kx_copy_text(kx_control.caller_alias, c.alias, sizeof kx_control.caller_alias);
    kx_copy_text(kx_control.caller_home_phone, c.home, sizeof kx_control.caller_home_phone);
    kx_copy_text(kx_control.caller_data_phone, c.data, sizeof kx_control.caller_data_phone);
    kx_copy_text(kx_control.caller_birth_date, c.birth, sizeof kx_control.caller_birth_date);
    const CallerFields fields = tarnwell::fields_from_drop_file();
    EXPECT_EQ(strings(fields.names), c.names) << c.name;
    EXPECT_EQ(strings(fields.phones), c.phones) << c.name;
    EXPECT_EQ(strings(fields.birth_dates), c.births) << c.name;
    // The first name listed is the one shown, so "frostbyte" is shown when the caller's name is
    // empty. Each row therefore needs at least one name.
    EXPECT_STREQ(fields.shown_name, c.names[0].c_str()) << c.name;
    EXPECT_EQ(fields.name_rule, tarnwell::EntryRule::kName) << c.name;
    EXPECT_EQ(fields.phone_rule, tarnwell::EntryRule::kPhone) << c.name;
    EXPECT_EQ(fields.date_rule, tarnwell::EntryRule::kDate) << c.name;
  }
}

// A name is doubled when one blank parts two halves that match in either case. "Mary Ann Mary Ann"
// has 17 characters, so the blank is the ninth, with 8 characters on each side. The first half
// gives the one name, as "OPSY Opsy" gives "OPSY". Kind 10 keeps the name as written.
TEST_F(CallerFieldsTest, ADoubledDorinfoNameIsCheckedAsItsOneNameAndAsWritten) {
  constexpr uint8_t kDorinfo = 0, kExitinfoWithDorinfo = 2, kDoorSys = 10;
  static const struct {
    const char* name;
    uint8_t kind;
    const char* caller_name;
    std::vector<std::string> names;
    // Has a column of its own because a doubled name is listed first as written but shown as its
    // one name.
    const char* shown;
  } cases[] = {
      {"DORINFO's doubled first word", kDorinfo, "Opsy Opsy", {"Opsy Opsy", "Opsy"}, "Opsy"},
      {"letters of either case", kDorinfo, "OPSY Opsy", {"OPSY Opsy", "OPSY"}, "OPSY"},
      {"beside EXITINFO.BBS", kExitinfoWithDorinfo, "Opsy Opsy", {"Opsy Opsy", "Opsy"}, "Opsy"},
      {"two words doubled", kDorinfo, "Mary Ann Mary Ann", {"Mary Ann Mary Ann", "Mary Ann"}, "Mary Ann"},
      {"two names", kDorinfo, "Ann Lee", {"Ann Lee"}, "Ann Lee"},
      {"one name", kDorinfo, "Opsy", {"Opsy"}, "Opsy"},
      {"two blanks between", kDorinfo, "Opsy  Opsy", {"Opsy  Opsy"}, "Opsy  Opsy"},
      {"DOOR.SYS means what it says", kDoorSys, "Opsy Opsy", {"Opsy Opsy"}, "Opsy Opsy"},
  };
  for (const auto& c : cases) {
    kx_control.dropfile_kind = c.kind;
    kx_copy_text(kx_control.caller_name, c.caller_name, sizeof kx_control.caller_name);
    const CallerFields fields = tarnwell::fields_from_drop_file();
    EXPECT_EQ(strings(fields.names), c.names) << c.name;
    EXPECT_STREQ(fields.shown_name, c.shown) << c.name;
  }
}

// The full name is looked up before its half, or "Bo Bo" would be sought as "Bo". "Opsy Opsy" has
// no record, so "Opsy" finds record 4 and only that name is checked. With no record for either
// form, both stay in the list.
TEST_F(CallerFieldsTest, ADoubledDorinfoNameFindsTheRecordAsWrittenElseByItsOneName) {
  static const struct {
    const char* caller_name;
    const char* record;  // the record taken, by its name; null: none
    std::vector<std::string> names;
  } cases[] = {
      {"Opsy Opsy", "Opsy", {"Opsy"}},
      {"Bo Bo", "Bo Bo", {"Bo Bo"}},  // a caller really called so
      {"Nemo Nemo", nullptr, {"Nemo Nemo", "Nemo"}},
  };
  for (const auto& c : cases) {
    // Kind 0 is the DORINFO of the test above, for which a doubled name is split. Clearing the
    // known flag makes the lookup go by name.
    kx_control.dropfile_kind = 0;
    kx_control.caller_record_known = 0;
    kx_copy_text(kx_control.caller_name, c.caller_name, sizeof kx_control.caller_name);
    const CallerFields fields = from_user_file();
    EXPECT_EQ(strings(fields.names), c.names) << c.caller_name;
    // Empty phones stand for no record here, since a record taken always adds a phone entry, even
    // an empty one.
    EXPECT_EQ(fields.phones.empty(), c.record == nullptr) << c.caller_name;
    if (c.record != nullptr) {
      EXPECT_STREQ(fields.shown_name, c.record) << c.caller_name;
    }
    // Names from the user file are compared by kExact, where the drop file's use kName, and this
    // holds also when no record was found.
    EXPECT_EQ(fields.name_rule, tarnwell::EntryRule::kExact) << c.caller_name;
  }
}

// Each row sets one key and checks both settings, so it also shows that the other key kept its
// default. A negative wait becomes 0, and 3600 is cut to the maximum.
TEST(CheckerKeys, CallerDataAndDenialWait) {
  static const struct {
    const char* keyword;
    const char* value;
    tarnwell::CallerData data;
    int wait;
  } cases[] = {
      {"CALLERDATA", "DROPFILE", tarnwell::CallerData::kDropFile, 0},
      {"CALLERDATA", "dropfile", tarnwell::CallerData::kDropFile, 0},
      {"CALLERDATA", "USERFILE", tarnwell::CallerData::kUserFile, 0},
      {"CALLERDATA", "something", tarnwell::CallerData::kUserFile, 0},
      {"DENIALWAIT", "5", tarnwell::CallerData::kUserFile, 5},
      {"DENIALWAIT", "-3", tarnwell::CallerData::kUserFile, 0},
      {"DENIALWAIT", "3600", tarnwell::CallerData::kUserFile, tarnwell::kMostDenialWaitSeconds},
  };
  for (const auto& c : cases) {
    // The settings are global: without this, DROPFILE from an early row would still stand in the
    // DENIALWAIT rows.
    tarnwell::settings = {};
    tarnwell::on_config_keyword(c.keyword, c.value);
    EXPECT_EQ(tarnwell::settings.caller_data, c.data) << c.keyword << " " << c.value;
    EXPECT_EQ(tarnwell::settings.denial_wait_seconds, c.wait) << c.keyword << " " << c.value;
  }
  tarnwell::settings = {};
}

// Each file's text names the directory it lies in, so the line read tells which copy was opened.
TEST(FilePlaces, ARelativePathMissingHereIsLookedForNextToTheConfiguration) {
  host::fake::FakeHost fake;
  files_test::TempDir here, config;
  here.write("HERE.TXT", "here\n");
  here.write("BOTH.TXT", "here\n");
  config.write("BOTH.TXT", "config\n");
  config.write("LISTS.TXT", "config\n");
  // Declared after both directories, so its destructor runs while they still exist.
  const files_test::ScopedDirectory enter(here.root());
  // TARNWELL.CFG is never written; only the directory part of its path matters.
  tarnwell::set_config_directory((config.root() + "/TARNWELL.CFG").c_str());
  static const struct {
    std::string path;
    const char* found;  // null: not found anywhere
  } cases[] = {
      {"HERE.TXT", "here"},
      {"BOTH.TXT", "here"},  // the current directory first
      {"LISTS.TXT", "config"},
      {"NONE.TXT", nullptr},
      {"/nowhere/LISTS.TXT", nullptr},  // an absolute path names one place
  };
  for (const auto& c : cases) {
    kx_file* file = nullptr;
    const int error = tarnwell::open_beside_config(&file, c.path.c_str(), KX_FILE_TEXT, KX_SHARE_COMPAT);
    if (c.found == nullptr) {
      EXPECT_NE(error, 0) << c.path;
      continue;
    }
    ASSERT_EQ(error, 0) << c.path;
    char line[32];
    ASSERT_TRUE(kx_file_read_line(file, line, sizeof line, nullptr)) << c.path;
    // The line read keeps its newline, so the expected text gets one too.
    EXPECT_EQ(std::string(line), std::string(c.found) + "\n") << c.path;
    kx_file_close(file);
  }
  // The directory is kept outside this test. A bare file name replaces the temporary directory,
  // which is about to go.
  tarnwell::set_config_directory("TARNWELL.CFG");
}

}  // namespace
