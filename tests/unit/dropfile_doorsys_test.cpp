// DOOR.SYS: the COM-port form of 31 and 52 lines over real-world samples,
// the short form, and what long or missing lines do.
#include <string>

#include "dropfile_test_support.h"

namespace {

using dropfile_test::DropFileTest;
using dropfile_test::read_with;
using dropfile_test::sample_path;
using kestrix::load_door_sys;

class DoorSysTest : public DropFileTest {};

// port_number counts from 0: COM1 gives 0, COM2 gives 1 and COM0, the local session, gives -1 with
// a rate of 0. The 31-line sample must leave the alias, the operator's name, the login time and
// the counters of the long form empty or zero.
TEST_F(DoorSysTest, ComPortFormSamplesFillTheCallerAndConnection) {
  static const struct {
    const char* sample;
    uint8_t kind;
    int port;
    uint32_t baud;
    uint8_t dte_mode;
    const char* name;
    const char* city;
    const char* home_phone;
    const char* data_phone;
    uint16_t security;
    uint32_t calls;
    int16_t minutes;
    uint8_t rip, ansi;
    uint32_t uploads, downloads, today_kb, upload_kb, download_kb;
    uint16_t record;
    const char* alias;
    const char* operator_name;
    const char* login_time;
    uint16_t messages;
  } cases[] = {
      // Line 5 "N": the rate of line 2. 31 lines: nothing of the long form.
      {"DOOR.SYS/original31.SYS", kestrix::kDropDoorSys, 0, 2400, 1, "Dana Whitfield", "Plano, Tx.",
       "214 555-0199", "214 555-0100", 30, 17, 45, 0, 0, 0, 4, 0, 0, 0, 233, "", "", "", 0},
      // Line 5 a rate: that rate. All 52 lines.
      {"DOOR.SYS/gap52_remote.SYS", kestrix::kDropDoorSys52, 1, 38400, 0, "Rick Yamada", "Denton, Tx.",
       "214 555-0143", "214 555-0188", 110, 1456, 126, 0, 1, 12, 88, 412, 2048, 18320, 57, "Yam",
       "Lena Sysop", "21:14", 296},
      // Line 5 "Y": 19200. RIP; phone numbers of 14 characters kept whole;
      // kilobyte counters above 65535 kept whole.
      {"DOOR.SYS/pcboard_style_long.SYS", kestrix::kDropDoorSys52, 0, 19200, 2, "Kathleen Van Der Berg",
       "Rotterdam, Netherlands", "(010) 555-1234", "+31 10 5550123", 40, 402, 90, 1, 1, 302, 1977, 1024,
       71230, 148900, 1204, "Katja", "Kees Sysop", "22:10", 1203},
      // COM0: a local session whatever line 5 says.
      {"DOOR.SYS/ra_local_52.SYS", kestrix::kDropDoorSys52, -1, 0, 0, "Erik Landstrom", "Duluth, MN, USA",
       "218-555-0111", "218-555-0112", 255, 912, 1439, 0, 1, 40, 55, 0, 4096, 9120, 0, "Sysop",
       "Erik Landstrom", "14:37", 521},
  };
  for (const auto& c : cases) {
    // A field the loader does not fill must show as zero or empty, not as the value of the sample
    // before.
    std::memset(&kx_control, 0, sizeof kx_control);
    ASSERT_TRUE(read_with(load_door_sys, sample_path(c.sample))) << c.sample;
    EXPECT_EQ(kx_control.dropfile_kind, c.kind) << c.sample;
    EXPECT_EQ(kx_control.port_number, c.port) << c.sample;
    EXPECT_EQ(kx_control.baud, c.baud) << c.sample;
    // This variable lies outside kx_control, so the memset does not reset it. The second sample
    // expects 0 straight after the 1 of the first.
    EXPECT_EQ(kestrix::doorsys_dte_mode, c.dte_mode) << c.sample;
    EXPECT_STREQ(kx_control.caller_name, c.name) << c.sample;
    EXPECT_STREQ(kx_control.caller_city, c.city) << c.sample;
    EXPECT_STREQ(kx_control.caller_home_phone, c.home_phone) << c.sample;
    EXPECT_STREQ(kx_control.caller_data_phone, c.data_phone) << c.sample;
    EXPECT_EQ(kx_control.caller_security, c.security) << c.sample;
    EXPECT_EQ(kx_control.caller_call_count, c.calls) << c.sample;
    EXPECT_EQ(kx_control.caller_minutes_left, c.minutes) << c.sample;
    EXPECT_EQ(kx_control.caller_rip, c.rip) << c.sample;
    EXPECT_EQ(kx_control.caller_ansi, c.ansi) << c.sample;
    EXPECT_EQ(kx_control.caller_uploads, c.uploads) << c.sample;
    EXPECT_EQ(kx_control.caller_downloads, c.downloads) << c.sample;
    EXPECT_EQ(kx_control.caller_today_kb, c.today_kb) << c.sample;
    EXPECT_EQ(kx_control.caller_upload_kb, c.upload_kb) << c.sample;
    EXPECT_EQ(kx_control.caller_download_kb, c.download_kb) << c.sample;
    EXPECT_EQ(kx_control.caller_record, c.record) << c.sample;
    EXPECT_STREQ(kx_control.caller_alias, c.alias) << c.sample;
    EXPECT_STREQ(kx_control.operator_name, c.operator_name) << c.sample;
    EXPECT_STREQ(kx_control.login_time, c.login_time) << c.sample;
    EXPECT_EQ(kx_control.caller_messages_posted, c.messages) << c.sample;
  }
}

TEST_F(DoorSysTest, LinesWithoutFieldsAreKeptAsReadInTheirSlots) {
  ASSERT_TRUE(read_with(load_door_sys, sample_path("DOOR.SYS/gap52_remote.SYS")));
  static const struct {
    int slot;
    const char* line;
  } kept[] = {
      {0, "14400\n"}, {1, "8\n"}, {3, "Y\n"}, {4, "N\n"}, {5, "Y\n"}, {22, "Y\n"}, {8, "N\n"},
      {9, "1,2,3,4,5,6,7\n"}, {10, "7\n"}, {6, "Z\n"}, {21, "9999\n"}, {11, "C:\\GAP\\USERS\n"},
      {12, "C:\\GAP\\TEXT\n"}, {7, "N\n"}, {13, "Y\n"}, {14, "7\n"}, {15, "0\n"}, {16, "03/10/94\n"},
      {18, "32768\n"}, {19, "3\n"}, {20, "14\n"},
  };
  for (const auto& k : kept) EXPECT_STREQ(slot(k.slot), k.line) << "slot " << k.slot;
  EXPECT_STREQ(kx_control.caller_birth_date, "10/22/61");
  EXPECT_STREQ(kx_control.event_time, "02:30");
  EXPECT_EQ(kx_control.error_free_connection, 1);
  EXPECT_STREQ(kx_control.caller_last_time, "19:02");
  EXPECT_STREQ(kx_control.caller_comment, "Regular caller");
  EXPECT_STREQ(kx_control.caller_expiry_date, "12/31/99");
  EXPECT_STREQ(kx_control.caller_last_date, "03/14/94");
  EXPECT_EQ(kx_control.node_number, 3);
  EXPECT_EQ(kx_control.caller_screen_rows, 24);
}

// A COM-port DOOR.SYS of the given lines, each given without its line end.
std::string door_sys(std::vector<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The lines still end in "\n"; pass them through without_line_ends before giving them to door_sys,
// which adds line ends of its own.
std::vector<std::string> original31_lines() {
  return dropfile_test::lines_of(dropfile_test::read_file(sample_path("DOOR.SYS/original31.SYS")));
}

// Works on its own copy, so the caller's lines stay as they were. A last line without "\n" is left
// alone, and the test for empty comes first because back() on an empty string is undefined.
std::vector<std::string> without_line_ends(std::vector<std::string> lines) {
  for (std::string& line : lines)
    if (!line.empty() && line.back() == '\n') line.pop_back();
  return lines;
}

TEST_F(DoorSysTest, LongOrContinuedListLinesNeverMoveTheLinesAfterThem) {
  static const struct {
    const char* name;
    std::vector<std::string> lines_23_on;  // replacing lines 23 and 24
    std::string slot9, slot10;
  } cases[] = {
      {"200-character line 23", {std::string(200, 'A'), "A"}, std::string(78, 'A') + "\n", "A\n"},
      {"line 23 of exactly 79 characters", {std::string(79, 'B'), "A"}, std::string(78, 'B') + "\n", "A\n"},
      {"line 23 of 78 characters fits", {std::string(78, 'C'), "A"}, std::string(78, 'C') + "\n", "A\n"},
      // The list goes on on the next line: a line with a comma is no line 24.
      {"a list running on over the next line", {"1,2,3,", "4,5,6", "A"}, "1,2,3,\n", "A\n"},
      {"a list running on over two more lines", {"1,2,", "3,4,", "5,6", "A"}, "1,2,\n", "A\n"},
      {"line 24 of 300 characters", {"1", std::string(300, 'D')}, "1\n", std::string(78, 'D') + "\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = without_line_ends(original31_lines());
    lines.erase(lines.begin() + 22, lines.begin() + 24);
    lines.insert(lines.begin() + 22, c.lines_23_on.begin(), c.lines_23_on.end());
    dir.write("DOOR.SYS", door_sys(lines));
    std::memset(&kx_control, 0, sizeof kx_control);
    ASSERT_TRUE(read_with(load_door_sys, "DOOR.SYS")) << c.name;
    EXPECT_EQ(slot(9), c.slot9) << c.name;
    EXPECT_EQ(slot(10), c.slot10) << c.name;
    // Lines 25 on are where they were.
    EXPECT_STREQ(kx_control.caller_expiry_date, "01/01/91") << c.name;
    EXPECT_EQ(kx_control.caller_record, 233) << c.name;
    // One line too many or too few taken for the list would put a neighbour's text here and in the
    // two fields above.
    EXPECT_STREQ(slot(21), "500\n") << c.name;
  }
}

// Thirty lines are too few for the COM-port form, 31 to 51 give the plain kind and 52 the long
// one. Fields are still taken one by one as far as the file goes: 36 lines already give the alias,
// and 51 also give the login time though the kind is still the plain one.
TEST_F(DoorSysTest, HowManyLinesTheFileHasDecidesTheKindAndWhatIsTaken) {
  const std::vector<std::string> all52 =
      without_line_ends(dropfile_test::lines_of(dropfile_test::read_file(sample_path("DOOR.SYS/gap52_remote.SYS"))));
  static const struct {
    size_t lines;
    bool reads;
    uint8_t kind;
    const char* alias;  // line 36
    const char* login_time;  // line 44
  } cases[] = {
      {30, false, kestrix::kDropDoorSys, "", ""},
      {31, true, kestrix::kDropDoorSys, "", ""},
      {33, true, kestrix::kDropDoorSys, "", ""},
      {36, true, kestrix::kDropDoorSys, "Yam", ""},
      {51, true, kestrix::kDropDoorSys, "Yam", "21:14"},
      {52, true, kestrix::kDropDoorSys52, "Yam", "21:14"},
  };
  for (const auto& c : cases) {
    // Takes the first c.lines lines of the sample, so each case is the same file cut at another
    // place.
    dir.write("DOOR.SYS", door_sys({all52.begin(), all52.begin() + c.lines}));
    std::memset(&kx_control, 0, sizeof kx_control);
    // Fills the slots with a visible letter first, so a slot the loader neither fills nor empties
    // shows X where the checks below want an empty string.
    std::memset(kestrix::saved_lines, 'X', kestrix::kSavedLineCount * kestrix::kSavedLineSize - 1);
    EXPECT_EQ(read_with(load_door_sys, "DOOR.SYS"), c.reads) << c.lines << " lines";
    // For a refused file only the result counts; the kind, alias and login time in its row are
    // fillers.
    if (!c.reads) continue;
    EXPECT_EQ(kx_control.dropfile_kind, c.kind) << c.lines << " lines";
    EXPECT_STREQ(kx_control.caller_alias, c.alias) << c.lines << " lines";
    EXPECT_STREQ(kx_control.login_time, c.login_time) << c.lines << " lines";
    // Lines 32 to 35 that the file does not have leave their slots empty,
    // never holding bytes of an earlier line.
    if (c.lines < 32) {
      EXPECT_STREQ(slot(7), "") << c.lines << " lines";
    }
    if (c.lines < 35) {
      EXPECT_STREQ(slot(13), "") << c.lines << " lines";
    }
  }
}

TEST_F(DoorSysTest, TheLineCountDecidesTheFormWhateverLineOneSays) {
  static const struct {
    const char* line1;
    int port;
    uint32_t baud;
  } cases[] = {
      {"COM1:", 0, 38400}, {"COM1", 0, 38400}, {"COM2", 1, 38400},  // WWIV writes no colon
      {"COM0", -1, 0},     {"COM0:", -1, 0},   {"com3", 2, 38400},
  };
  const std::vector<std::string> all52 =
      without_line_ends(dropfile_test::lines_of(dropfile_test::read_file(sample_path("DOOR.SYS/gap52_remote.SYS"))));
  for (const auto& c : cases) {
    std::vector<std::string> lines = all52;
    lines[0] = c.line1;
    dir.write("DOOR.SYS", door_sys(lines));
    std::memset(&kx_control, 0, sizeof kx_control);
    ASSERT_TRUE(read_with(load_door_sys, "DOOR.SYS")) << c.line1;
    EXPECT_EQ(kx_control.dropfile_kind, kestrix::kDropDoorSys52) << c.line1;
    EXPECT_EQ(kx_control.port_number, c.port) << c.line1;
    EXPECT_EQ(kx_control.baud, c.baud) << c.line1;
    EXPECT_STREQ(kx_control.caller_name, "Rick Yamada") << c.line1;
  }
  // LF line ends read the same.
  std::string lf;
  // The address tells the first line from the others, which works because the loop takes
  // references into all52. That line becomes COM1 without a colon, so both deviations are tried at
  // once.
  for (const std::string& line : all52) lf += (&line == &all52[0] ? std::string("COM1") : line) + "\n";
  dir.write("DOOR.SYS", lf);
  std::memset(&kx_control, 0, sizeof kx_control);
  ASSERT_TRUE(read_with(load_door_sys, "DOOR.SYS"));
  EXPECT_EQ(kx_control.dropfile_kind, kestrix::kDropDoorSys52);
  EXPECT_EQ(kx_control.caller_record, 57u);
}

// The record number needs all 32 bits: cut to 16, 65536 would be 0 and 99999 would be 34463. The
// minutes go into an int16_t and are held between 0 and 32767; without that, 65535 would turn into
// -1 and 32768 into -32768, and an unlimited caller would have no time left.
TEST_F(DoorSysTest, RecordNumbersStayWholeAndTimesLeftAreClamped) {
  static const struct {
    const char* record;   // line 26
    const char* minutes;  // line 19
    uint32_t caller_record;
    int16_t minutes_left;
  } cases[] = {
      {"99999", "99999", 99999, 32767},  // unlimited time, as some BBSes write it
      {"65536", "65535", 65536, 32767},
      {"4000000000", "32768", 4000000000u, 32767},
      {"1", "32767", 1, 32767},
      {"2", "-5", 2, 0},
      {"3", "546", 3, 546},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = without_line_ends(original31_lines());
    lines[25] = c.record;
    lines[18] = c.minutes;
    dir.write("DOOR.SYS", door_sys(lines));
    std::memset(&kx_control, 0, sizeof kx_control);
    ASSERT_TRUE(read_with(load_door_sys, "DOOR.SYS")) << c.record;
    EXPECT_EQ(kx_control.caller_record, c.caller_record) << c.record;
    EXPECT_EQ(kx_control.caller_minutes_left, c.minutes_left) << c.minutes;
  }
}

TEST_F(DoorSysTest, LineFiveAndLineTwentyChooseRateAndGraphics) {
  static const struct {
    const char* line5;
    const char* line20;
    uint32_t baud;
    uint8_t dte_mode, rip, ansi;
  } cases[] = {
      {"N", "RIP", 2400, 1, 1, 1}, {"n", "rip", 2400, 1, 1, 1}, {"Y", "GR", 19200, 2, 0, 1},
      {"38400", "NG", 38400, 0, 0, 0}, {"38400", "7E", 38400, 0, 0, 0}, {"57600", "RIPS", 57600, 0, 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = without_line_ends(original31_lines());
    lines[4] = c.line5;
    lines[19] = c.line20;
    dir.write("DOOR.SYS", door_sys(lines));
    std::memset(&kx_control, 0, sizeof kx_control);
    ASSERT_TRUE(read_with(load_door_sys, "DOOR.SYS")) << c.line5 << "/" << c.line20;
    EXPECT_EQ(kx_control.baud, c.baud) << c.line5;
    EXPECT_EQ(kestrix::doorsys_dte_mode, c.dte_mode) << c.line5;
    EXPECT_EQ(kx_control.caller_rip, c.rip) << c.line20;
    EXPECT_EQ(kx_control.caller_ansi, c.ansi) << c.line20;
  }
}

// The short form has no COM line; it starts with the caller's name, followed by port, rate,
// minutes and graphics. A local session gives port -1 and rate 0, as in the long form.
TEST_F(DoorSysTest, ShortFormTakesNamePortRateMinutesAndGraphics) {
  static const struct {
    const char* sample;
    bool reads;
    const char* name;
    int port;
    uint32_t baud;
    int16_t minutes;
    uint8_t ansi;
  } cases[] = {
      {"DOOR.SYS_short/short5_local.SYS", true, "Sysop", -1, 0, 999, 1},
      {"DOOR.SYS_short/short5_remote.SYS", true, "Bob Tanaka", 0, 2400, 30, 0},
      {"DOOR.SYS_short/doorway_6line_remote.SYS", true, "Linda Park", 1, 9600, 75, 1},
  };
  for (const auto& c : cases) {
    std::memset(&kx_control, 0, sizeof kx_control);
    ASSERT_TRUE(read_with(load_door_sys, sample_path(c.sample))) << c.sample;
    EXPECT_EQ(kx_control.dropfile_kind, kestrix::kDropDoorSysShort) << c.sample;
    EXPECT_STREQ(kx_control.caller_name, c.name) << c.sample;
    EXPECT_EQ(kx_control.port_number, c.port) << c.sample;
    EXPECT_EQ(kx_control.baud, c.baud) << c.sample;
    EXPECT_EQ(kx_control.caller_minutes_left, c.minutes) << c.sample;
    EXPECT_EQ(kx_control.caller_ansi, c.ansi) << c.sample;
  }
  // The graphics line is the fifth and must be there, so four lines are refused.
  dir.write("DOOR.SYS", "JOE\r\n1\r\n2400\r\n30\r\n");
  EXPECT_FALSE(read_with(load_door_sys, "DOOR.SYS")) << "four lines of the short form";
  dir.write("DOOR.SYS", "");
  EXPECT_FALSE(read_with(load_door_sys, "DOOR.SYS")) << "an empty file";
  // With only five lines, "com1:" is read as a caller's name and the file as the short form. In
  // capitals it would begin the COM-port form, for which five lines are too few.
  dir.write("DOOR.SYS", "com1:\r\n1\r\n2400\r\n30\r\nG\r\n");
  ASSERT_TRUE(read_with(load_door_sys, "DOOR.SYS"));
  EXPECT_EQ(kx_control.dropfile_kind, kestrix::kDropDoorSysShort) << "COM must be in capitals";
}

}  // namespace
