// The custom drop file: its caller defaults, the 25 line kinds, and how the
// configuration's "CustomFileLine" keywords are paired with its lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "config_test_fixture.h"
#include "door/base/library_state.h"
#include "door/session/config_internal.h"
#include "door/term/output.h"
#include "door/util/util.h"
#include "kestrix/kestrix.h"

namespace {

using namespace kestrix;

// Feeds a custom drop file and a configuration to the reader together, because a line means
// nothing until a keyword names its kind. The custom file is opened first; each CustomFileLine
// keyword then takes the next line of it and stores the value in kx_control or a library variable,
// which the tests compare.
class CustomFile : public config_test::ConfigFixture {
 protected:
  // The custom file opened as "CustomFileName" would open it once found,
  // then the configuration read with it.
  void read_with_custom(const std::string& custom, const std::string& config) {
    const std::string path = write("custom.def", custom);
    reset_config_state();
    ASSERT_TRUE(open_custom_drop_file(path.c_str()));
    write("door.cfg", config);
    // read_config_file is called directly here, so the flag that marks a read in progress is
    // raised and lowered by hand. While it is up, parsing a value such as a colour doesn't start a
    // session.
    config_reading = 1;
    read_config_file("door.cfg");
    config_reading = 0;
  }
  // One line described as `kind`.
  void read_line_as(const char* kind, const std::string& line) {
    read_with_custom(line + "\r\n", std::string("CustomFileLine ") + kind + "\n");
  }
};

TEST_F(CustomFile, OpeningSetsTheCallerDefaults) {
  // Both fields start with values unlike the defaults, so the 0 expected in each shows that the
  // old value doesn't survive. The two files are empty, so no line can have set anything.
  kx_control.caller_minutes_left = 45;
  kx_control.caller_rip = 1;
  read_with_custom("", "");
  EXPECT_EQ(kx_control.dropfile_kind, 9);
  EXPECT_EQ(kx_control.caller_flags, 6);
  EXPECT_EQ(kx_control.caller_screen_rows, 23);
  EXPECT_EQ(kx_control.caller_ansi, 1);
  EXPECT_EQ(kx_control.caller_rip, 0);
  EXPECT_EQ(kx_control.caller_avatar, 0);
  EXPECT_EQ(kx_control.more_prompts_on, 1);
  EXPECT_EQ(kx_control.page_duration, 15);
  EXPECT_EQ(kx_control.caller_minutes_left, 0) << "session start makes a file without time lines 30";
  EXPECT_STREQ(kx_control.caller_name, "Unknown User");
  EXPECT_STREQ(kx_control.caller_city, "Unknown Location");
  EXPECT_EQ(kx_control.caller_security, 1);
}

TEST_F(CustomFile, LineKindsReachTheirFields) {
  // ComPort counts from one and the field from zero: 2 gives 1, and 0 gives -1, seen as 0xFF
  // through the 8-bit cast. FossilPort is stored as it stands. Times with colons are read in base
  // 60, the last part in the kind's own unit: MinutesLeft 1:30 is 90, and SecondsLeft 1:30:59 is
  // 5459 seconds, whose odd 59 are dropped to give 90 minutes. ScreenClearing N takes 2 out of
  // caller_flags, 6 to 4.
  static const struct {
    const char* kind;
    const char* line;
    long (*field)();
    long expected;
  } cases[] = {
      {"ComPort", "2", [] { return long(kx_control.port_number); }, 1},
      {"ComPort", "COM1", [] { return long(kx_control.port_number); }, 0},
      {"ComPort", "0", [] { return long(uint8_t(kx_control.port_number)); }, 0xFF},
      {"FossilPort", "0", [] { return long(kx_control.port_number); }, 0},
      {"FossilPort", "3", [] { return long(kx_control.port_number); }, 3},
      {"ModemBPS", "115200", [] { return long(kx_control.baud); }, 115200},  // all 32 bits
      {"ModemBPS", "2400", [] { return long(kx_control.baud); }, 2400},
      {"ModemBPS", "460800", [] { return long(kx_control.baud); }, 460800},
      {"LocalMode", "Y", [] { return long(kx_control.baud); }, 0},
      {"LocalMode", "N", [] { return long(kx_control.baud); }, 9600},
      {"HoursLeft", "2", [] { return long(kx_control.caller_minutes_left); }, 120},
      {"MinutesLeft", "45", [] { return long(kx_control.caller_minutes_left); }, 45},
      {"MinutesLeft", "1:30", [] { return long(kx_control.caller_minutes_left); }, 90},
      {"SecondsLeft", "5459", [] { return long(kx_control.caller_minutes_left); }, 90},
      {"SecondsLeft", "90:59", [] { return long(kx_control.caller_minutes_left); }, 90},
      {"SecondsLeft", "1:30:59", [] { return long(kx_control.caller_minutes_left); }, 90},
      {"SecondsLeft", "none", [] { return long(kx_control.caller_minutes_left); }, 0},
      {"ANSI", "No", [] { return long(kx_control.caller_ansi); }, 0},
      {"AVATAR", "Yes", [] { return long(kx_control.caller_avatar); }, 1},
      {"PagePausing", "0", [] { return long(kx_control.more_prompts_on); }, 0},
      {"RIP", "1", [] { return long(kx_control.caller_rip); }, 1},
      {"ScreenLength", "43", [] { return long(kx_control.caller_screen_rows); }, 43},
      {"ScreenClearing", "N", [] { return long(kx_control.caller_flags); }, 4},
      {"ScreenClearing", "Y", [] { return long(kx_control.caller_flags); }, 6},
      {"Security", "100", [] { return long(kx_control.caller_security); }, 100},
      {"Node", "4", [] { return long(node_from_config); }, 4},
      {"security", "55", [] { return long(kx_control.caller_security); }, 55},  // kinds ignore case
      {"Ignore", "100", [] { return long(kx_control.caller_security); }, 1},
      {"NoSuchKind", "100", [] { return long(kx_control.caller_security); }, 1},
  };
  for (const auto& c : cases) {
    fresh_state();
    // A speed that is neither 0 nor one of the ModemBPS values shows both halves of LocalMode: Y
    // puts 0 here, N leaves 9600 alone.
    kx_control.baud = 9600;
    read_line_as(c.kind, c.line);
    EXPECT_EQ(c.field(), c.expected) << c.kind << " " << c.line;
  }
}

TEST_F(CustomFile, SystemNameIsTakenUnchangedAndCut) {
  // The mixed case would change if this name went through the proper-casing that user and sysop
  // names get.
  read_line_as("SystemName", "the OLD mill BBS");
  EXPECT_STREQ(kx_control.board_name, "the OLD mill BBS");
  read_line_as("SystemName", std::string(60, 'm'));
  EXPECT_EQ(std::string(kx_control.board_name), std::string(39, 'm'));
}

TEST_F(CustomFile, TimeLinesAddUp) {
  // Each time kind adds to the minutes instead of setting them: 1 hour gives 60, then 30 more make
  // 90. The sum starts from the 0 set at the open.
  read_with_custom("1\n30\n", "CustomFileLine HoursLeft\nCustomFileLine MinutesLeft\n");
  EXPECT_EQ(kx_control.caller_minutes_left, 90);
}

// The n-th keyword describes the n-th line, whatever the lines hold.
TEST_F(CustomFile, KeywordsAndLinesStayPaired) {
  // Security is the third keyword and ScreenLength the fourth, so a slip by one line shows in the
  // numbers. If the 300 characters were taken as two lines, Security would get the second piece
  // and ScreenLength 77 instead of 40. Lengths 254 and 255 test both sides of the reader's limit.
  // When the lines run out, the remaining keywords leave the defaults, security 1 and 23 rows.
  static const struct {
    const char* name;
    std::string custom;
    uint16_t security, rows;
  } cases[] = {
      {"plain", "COM2\nJoe\n77\n40\n", 77, 40},
      {"line longer than the reader takes", "COM2\n" + std::string(300, 'x') + "\n77\n40\n", 77, 40},
      {"line of exactly 254 characters", "COM2\n" + std::string(254, 'x') + "\n77\n40\n", 77, 40},
      {"line of 255 characters", "COM2\n" + std::string(255, 'x') + "\n77\n40\n", 77, 40},
      {"fewer lines than keywords", "COM2\nJoe\n77\n", 77, 23},
      {"empty file", "", 1, 23},
      {"last line without line feed", "COM2\nJoe\n77\n40", 77, 40},
      {"CR LF lines", "COM2\r\nJoe\r\n77\r\n40\r\n", 77, 40},
  };
  for (const auto& c : cases) {
    fresh_state();
    read_with_custom(c.custom,
                     "CustomFileLine Ignore\n"
                     "CustomFileLine Ignore\n"
                     "CustomFileLine Security\n"
                     "CustomFileLine ScreenLength\n");
    EXPECT_EQ(kx_control.caller_security, c.security) << c.name;
    EXPECT_EQ(kx_control.caller_screen_rows, c.rows) << c.name;
  }
}

TEST_F(CustomFile, LinesWithoutACustomFileDoNothing) {
  // With no custom file open the keyword is skipped. The 0 in both fields also shows that the
  // caller defaults, security 1 and kind 9, come from the open and not from the keyword.
  read_file_only("CustomFileLine Security\n");
  EXPECT_EQ(kx_control.caller_security, 0);
  EXPECT_EQ(kx_control.dropfile_kind, 0);
}

TEST_F(CustomFile, ApplicationsKindsAreMatchedWithoutRegardToCase) {
  // The position in the table decides which field a line reaches, and the word stored there is
  // just its name. Security therefore becomes an unknown kind: it passes over its line, and 60
  // isn't replaced by 70.
  std::strcpy(kx_control.custom_line_kinds[17], "level");  // replaces Security
  read_with_custom("60\n70\n", "CustomFileLine LEVEL\nCustomFileLine Security\n");
  EXPECT_EQ(kx_control.caller_security, 60);
}

// --- Names: proper-cased and cut ---

std::string proper_cased(const std::string& text) {
  char copy[256];
  std::snprintf(copy, sizeof copy, "%s", text.c_str());
  kx_capitalise_name(copy);
  return copy;
}

TEST_F(CustomFile, NamesAreProperCasedAndCutToTheirFields) {
  const std::string long_name = "JOHN QUINCY ADAMS-" + std::string(40, 'W');
  static const struct {
    const char* kind;
    const char* field;
    size_t room;
  } cases[] = {
      {"UserName", kx_control.caller_name, 34},
      {"UserFirstName", kx_control.caller_name, 34},
      {"Alias", kx_control.caller_alias, 35},
      {"City", kx_control.caller_city, 25},
      {"SysopName", kx_control.operator_name, 38},
      {"SysopFirstName", kx_control.operator_name, 38},
  };
  for (const auto& c : cases) {
    read_line_as(c.kind, "jOHN sMITH");
    EXPECT_EQ(std::string(c.field), proper_cased("jOHN sMITH")) << c.kind;
    // Spelled out as well, since proper_cased calls the library's own function and would agree
    // with it even if both were wrong.
    EXPECT_EQ(std::string(c.field), "John Smith") << c.kind;
    read_line_as(c.kind, long_name);
    EXPECT_EQ(std::string(c.field), proper_cased(long_name).substr(0, c.room)) << c.kind;
  }
}

TEST_F(CustomFile, LastNamesAreAppendedWithinTheField) {
  static const struct {
    const char* first_kind;
    const char* last_kind;
    const char* field;
    size_t room;
  } cases[] = {
      {"UserFirstName", "UserLastName", kx_control.caller_name, 35},
      {"SysopFirstName", "SysopLastName", kx_control.operator_name, 39},
  };
  for (const auto& c : cases) {
    read_with_custom("JOHN\nSMITH\n", std::string("CustomFileLine ") + c.first_kind + "\nCustomFileLine " +
                                           c.last_kind + "\n");
    EXPECT_EQ(std::string(c.field), proper_cased("JOHN") + " " + proper_cased("SMITH")) << c.last_kind;

    // Each half fits the field, but the 61 characters of both with the space don't, so the cut
    // falls in the last name: caller_name keeps 30 letters, the space and 4 more, operator_name 8
    // more.
    const std::string first(30, 'f');
    const std::string last(30, 'l');
    read_with_custom(first + "\n" + last + "\n", std::string("CustomFileLine ") + c.first_kind +
                                                 "\nCustomFileLine " + c.last_kind + "\n");
    const std::string whole = proper_cased(first) + " " + proper_cased(last);
    EXPECT_EQ(std::string(c.field), whole.substr(0, c.room)) << c.last_kind;
  }
}

// --- Finding the file ---

TEST_F(CustomFile, CustomFileNameFindsTheFileWhereDropFilesAreLookedFor) {
  temp.make_dir("bbs");
  static const struct {
    const char* name;
    const char* where;
    bool in_bbs_dir;
  } cases[] = {
      {"current directory", "MYDROP.TXT", false},
      {"BBSDir", "bbs/MYDROP.TXT", true},
  };
  for (const auto& c : cases) {
    // The copy in the current directory is removed between the cases; otherwise the BBSDir case
    // could succeed without that directory being searched.
    fresh_state();
    ::remove(temp.path("MYDROP.TXT").c_str());
    write(c.where, "Joe\nCOM2\n");
    const std::string bbs_dir =
        c.in_bbs_dir ? "BBSDir " + config_test::dos_path_of(temp.path("bbs")) + "\\\n" : std::string();
    // BBSDir goes ahead of CustomFileName, which looks for its file as soon as it is read. The
    // name is in lower case and the file on disk in capitals, so the search has to ignore case.
    read_file_only(bbs_dir + "CustomFileName mydrop.txt\nCustomFileLine Ignore\nCustomFileLine ComPort\n");
    EXPECT_EQ(kx_control.dropfile_kind, 9) << c.name;
    EXPECT_EQ(kx_control.port_number, 1) << c.name;
  }
}

TEST_F(CustomFile, CustomFileNameIgnoredWhenMissingLocalOrAlreadyOpen) {
  write("FIRST.TXT", "11\n");
  write("SECOND.TXT", "22\n");
  // Keywords act in the order they are read. LocalMode ahead of the name stops the custom file
  // from being opened; after it, the file stays open and its lines still count. A second name
  // doesn't replace a file already open, so security is 11 and not 22. The command-line case
  // creates no DOOR.SYS, as the name alone rules the custom file out.
  static const struct {
    const char* name;
    const char* config;
    uint8_t kind;
    uint16_t security;
    const char* launch_dropfile = "";  // named on the command line
  } cases[] = {
      {"a drop file on the command line", "CustomFileName first.txt\nCustomFileLine Security\n", 0, 0,
       "/bbs/node1/DOOR.SYS"},
      {"missing", "CustomFileName none.txt\nCustomFileLine Security\n", 0, 0},
      {"local mode first", "LocalMode\nCustomFileName first.txt\nCustomFileLine Security\n", 0, 0},
      {"local mode after", "CustomFileName first.txt\nLocalMode\nCustomFileLine Security\n", 9, 11},
      {"second name", "CustomFileName first.txt\nCustomFileName second.txt\nCustomFileLine Security\n", 9,
       11},
  };
  for (const auto& c : cases) {
    fresh_state();
    kx_copy_text(kx_control.launch_dropfile, c.launch_dropfile, sizeof kx_control.launch_dropfile);
    read_file_only(c.config);
    kx_control.launch_dropfile[0] = '\0';
    EXPECT_EQ(kx_control.dropfile_kind, c.kind) << c.name;
    EXPECT_EQ(kx_control.caller_security, c.security) << c.name;
  }
}

// Through session start: the reader closes the custom file before calling
// it back, and session start reads no other drop file and gives a caller
// without time lines 30 minutes.
TEST_F(CustomFile, SessionStartTakesTheCustomFileAsTheDropFile) {
  write("MYDROP.TXT", "Joe Caller\n");
  write("door.cfg", "CustomFileName MYDROP.TXT\nCustomFileLine UserName\n");
  harness::LocalSession session([] {
    // Forced local mode would make the reader ignore CustomFileName, as the case with LocalMode
    // first shows, so it has to be off before the start.
    kx_control.force_local = 0;  // the custom file is this door's drop file
    kx_control.config_reader = kx_read_config;
    kx_control.config_file_name = "door.cfg";
  });
  EXPECT_EQ(kx_control.dropfile_kind, 9);
  EXPECT_FALSE(custom_file().is_open());
  EXPECT_STREQ(kx_control.caller_name, "Joe Caller");
  EXPECT_EQ(kx_control.caller_minutes_left, 30);
}

}  // namespace
