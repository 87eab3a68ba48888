// DORINFOn.DEF, CHAIN.TXT, SFDOORS.DAT and CALLINFO.BBS over real-world
// samples, and the lines that would have moved or overrun a field.
#include <string>

#include "dropfile_test_support.h"

namespace {

using dropfile_test::DropFileTest;
using dropfile_test::read_with;
using dropfile_test::sample_path;

// Gives the tests below a way to run a reader over text built in memory; the checks then look at
// kx_control and, through slot(), at the lines the reader kept for writing back.
class TextReaderTest : public DropFileTest {
 protected:
  // Reads a file made of `text` with `reader`.
  bool read_text(bool (*reader)(host::Stream&), const std::string& text) {
    // The file goes to disk first because the readers take a host::Stream, not a string. Each call
    // uses the same name, so a test can run many altered texts one after another.
    dir.write("DROP.TXT", text);
    // Without this, a field the reader failed to set could still hold the right value from the
    // case before and pass. The kept lines live in kestrix::saved_lines, outside kx_control, and
    // are not cleared here.
    std::memset(&kx_control, 0, sizeof kx_control);
    return read_with(reader, "DROP.TXT");
  }
};

// The lines of a sample with line `number` (from 1) replaced.
std::string with_line(const char* sample, size_t number, const std::string& line) {
  // The pieces are joined again below with nothing between them, so lines_of has to leave each
  // line's own ending in place.
  std::vector<std::string> lines = dropfile_test::lines_of(dropfile_test::read_file(sample_path(sample)));
  // at() throws for a number past the sample's end, and for 0, which wraps to a huge index, so a
  // wrong line number cannot go unnoticed. The new line ends in a bare line feed, whatever ending
  // the sample's other lines have.
  lines.at(number - 1) = line + "\n";
  std::string text;
  for (const std::string& l : lines) text += l;
  return text;
}

// Ports are counted from 0 in kx_control: COM1 is 0, COM2 is 1, and -1 stands for a local session.
// A local session also has baud 0.
TEST_F(TextReaderTest, DorinfoSamples) {
  static const struct {
    const char* sample;
    const char* board;
    const char* sysop;
    int port;
    uint32_t baud;
    const char* caller;
    const char* city;
    uint8_t ansi;
    uint16_t security;
    int16_t minutes;
  } cases[] = {
      {"DORINFO1.DEF/ra_remote_node1.DEF", "NORTHERN LIGHTS BBS", "Erik Landstrom", 0, 19200, "Margaret O'brien",
       "Duluth, Mn, Usa", 1, 100, 47},
      // COM0 with a rate line of "0 BAUD": local.
      {"DORINFO1.DEF/ra_local_node2_DORINFO2.DEF", "NORTHERN LIGHTS BBS", "Erik Landstrom", -1, 0,
       "Erik Landstrom", "Duluth, Mn, Usa", 0, 255, 1440},
      {"DORINFO1.DEF/elebbs_style_avatar.DEF", "THE ELEVATOR", "Maarten Sysop", 1, 38400, "John Mcdonald",
       "St. Paul, Mn", 1, 20, 60},
      {"DORINFO1.DEF/rbbs_style_mixedcase.DEF", "Capital City RBBS", "Tom Mack", 0, 2400, "Rosa Delgado",
       "Albany Ny", 1, 10, 55},
  };
  for (const auto& c : cases) {
    std::memset(&kx_control, 0, sizeof kx_control);
    // ASSERT leaves the whole test at the first sample that does not load, since the field checks
    // after it would mean nothing; the EXPECT lines carry on, so one run shows each field that
    // differs.
    ASSERT_TRUE(read_with(kestrix::load_dorinfo, sample_path(c.sample))) << c.sample;
    EXPECT_STREQ(kx_control.board_name, c.board) << c.sample;
    EXPECT_STREQ(kx_control.operator_name, c.sysop) << c.sample;
    EXPECT_EQ(kx_control.port_number, c.port) << c.sample;
    EXPECT_EQ(kx_control.baud, c.baud) << c.sample;
    // Names come out with a capital only at the start of each word, hence "O'brien" and "Mcdonald"
    // in the table.
    EXPECT_STREQ(kx_control.caller_name, c.caller) << c.sample;
    EXPECT_STREQ(kx_control.caller_city, c.city) << c.sample;
    EXPECT_EQ(kx_control.caller_ansi, c.ansi) << c.sample;
    EXPECT_EQ(kx_control.caller_security, c.security) << c.sample;
    EXPECT_EQ(kx_control.caller_minutes_left, c.minutes) << c.sample;
  }
  // Slot 0 keeps the rate line as text with its line feed, although the number 2400 was also taken
  // from it into baud. The check depends on the 2400 baud sample staying last in the table.
  EXPECT_STREQ(slot(0), "2400 BAUD,N,8,1\n") << "the last sample's line 5";
}

TEST_F(TextReaderTest, DorinfoNamesPortsAndShortFiles) {
  const char* sample = "DORINFO1.DEF/rbbs_style_mixedcase.DEF";
  static const struct {
    const char* name;
    size_t line;
    std::string text;
    int port;
    uint32_t baud;
    const char* caller;
  } cases[] = {
      {"an empty line 8 adds no blank", 8, "", 0, 2400, "Rosa"},
      {"line 7 of 30 characters keeps 17", 7, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD", 0, 2400, "Abcdefghijklmnopq Delgado"},
      {"COM0 with a real rate line is local", 4, "COM0", -1, 0, "Rosa Delgado"},
      {"a bare 1 is COM1", 4, "1", 0, 2400, "Rosa Delgado"},
      {"a bare 0 is local", 4, "0", -1, 0, "Rosa Delgado"},
      {"an empty port line is local", 4, "", -1, 0, "Rosa Delgado"},
      {"a rate line of 300 characters", 5, "9600" + std::string(296, 'x'), 0, 9600, "Rosa Delgado"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(read_text(kestrix::load_dorinfo, with_line(sample, c.line, c.text))) << c.name;
    EXPECT_EQ(kx_control.port_number, c.port) << c.name;
    EXPECT_EQ(kx_control.baud, c.baud) << c.name;
    EXPECT_STREQ(kx_control.caller_name, c.caller) << c.name;
    EXPECT_EQ(kx_control.caller_minutes_left, 55) << c.name << ": line 12 is where it was";
  }
  // Works on what the last case left in slot 0, so the 300-character case has to stay at the end
  // of the table. 4 digits, 74 x's and the line feed make 79 characters, 80 bytes with the
  // terminator; the line feed is kept even though the line was cut.
  EXPECT_EQ(std::string(slot(0)), "9600" + std::string(74, 'x') + "\n") << "the slot keeps what fits";

  std::string eleven = dropfile_test::read_file(sample_path(sample));
  // Cuts the file just before its twelfth line, the minutes. If the sample ever lost that text,
  // rfind would give npos, substr would return the whole file, and the check below would fail
  // instead of passing for the wrong reason.
  eleven = eleven.substr(0, eleven.rfind("55\r\n"));
  EXPECT_FALSE(read_text(kestrix::load_dorinfo, eleven)) << "eleven lines";
}

TEST_F(TextReaderTest, ChainTxtSamples) {
  static const struct {
    const char* sample;
    uint16_t record;
    const char* alias;
    const char* name;
    const char* call_sign;
    char sex;
    int16_t minutes;
    uint32_t baud;
    int port;
    const char* password;
    const char* slot12;  // line 30
  } cases[] = {
      {"CHAIN.TXT/wwiv_remote.TXT", 17, "Nighthawk", "Paul Ortega", "Kb2xyz", 'M', 47, 14400, 1, "Wayne Sysop",
       "8N1\n"},
      {"CHAIN.TXT/wwiv_local_KB.TXT", 1, "Sysop", "Wayne Sysop", "", 'M', 90, 0, -1, "Wayne Sysop", "8N1\n"},
      // 86220 seconds are 1437 minutes; a name on line 23 is cut to the
      // password's 15 characters and moves nothing.
      {"CHAIN.TXT/long_sysop_unlimited.TXT", 2, "Cosysop", "Alexandra Petrakis", "", 'F', 1437, 38400, 0,
       "Christopher Mon", "8N1\n"},
      // Another package's order: nonsense in places, but every line read.
      {"CHAIN.TXT/synchronet_wiki_order.TXT", 31, "Pagemaster", "Iris Kowalski", "?", 'F', 1437, 0, 0x7F,
       "Lakeside Exchan", "6\n"},
  };
  for (const auto& c : cases) {
    std::memset(&kx_control, 0, sizeof kx_control);
    ASSERT_TRUE(read_with(kestrix::load_chain_txt, sample_path(c.sample))) << c.sample;
    // The kind tells the rest of the program which format was read, so it is checked for each
    // sample along with the fields.
    EXPECT_EQ(kx_control.dropfile_kind, kestrix::kDropChainTxt) << c.sample;
    EXPECT_EQ(kx_control.caller_record, c.record) << c.sample;
    EXPECT_STREQ(kx_control.caller_alias, c.alias) << c.sample;
    EXPECT_STREQ(kx_control.caller_name, c.name) << c.sample;
    EXPECT_STREQ(kx_control.caller_call_sign, c.call_sign) << c.sample;
    EXPECT_EQ(kx_control.caller_sex, c.sex) << c.sample;
    EXPECT_EQ(kx_control.caller_minutes_left, c.minutes) << c.sample;
    EXPECT_EQ(kx_control.baud, c.baud) << c.sample;
    EXPECT_EQ(kx_control.port_number, c.port) << c.sample;
    EXPECT_STREQ(kx_control.caller_password, c.password) << c.sample;
    EXPECT_STREQ(slot(12), c.slot12) << c.sample;
  }
  // The last sample's remaining fields.
  ASSERT_TRUE(read_with(kestrix::load_chain_txt, sample_path("CHAIN.TXT/wwiv_remote.TXT")));
  // The loop ended on synchronet_wiki_order.TXT, so wwiv_remote.TXT is read again above; the
  // fields and slots from here on are that sample's.
  EXPECT_STREQ(kx_control.caller_last_date, "05/19/95");
  EXPECT_EQ(kx_control.caller_screen_width, 80);
  EXPECT_EQ(kx_control.caller_screen_rows, 25);
  EXPECT_EQ(kx_control.caller_security, 60);
  EXPECT_EQ(kx_control.caller_ansi, 1);
  // Slots 0 to 11, found by number and not by their place in this list; slot 12 was checked in the
  // loop. The text is compared exactly, leading blanks and final line feed included, because these
  // lines are meant to be written back unchanged.
  static const struct {
    int slot;
    const char* line;
  } kept[] = {
      {0, "34\n"}, {1, "   150.00\n"}, {3, "C:\\WWIV\\GFILES\\\n"}, {4, "C:\\WWIV\\DATA\\\n"}, {5, "950519.LOG\n"},
      {6, "Hawk's Nest\n"}, {2, "62410\n"}, {7, "380\n"}, {8, "5050\n"}, {9, "22\n"}, {10, "420\n"}, {11, "31\n"},
  };
  for (const auto& k : kept) EXPECT_STREQ(slot(k.slot), k.line) << "slot " << k.slot;
}

// Each case puts one awkward line into a good sample and names the value expected for the field it
// feeds. 86400 / 60 gives 1440 minutes, with the leading blanks and the decimals accepted; 50 Q's
// are cut to 35 characters, one capital and 34 small letters.
TEST_F(TextReaderTest, ChainTxtLinesThatWouldOverflowOrShift) {
  const char* sample = "CHAIN.TXT/wwiv_remote.TXT";
  static const struct {
    const char* name;
    size_t line;
    std::string text;
    int16_t minutes;
    std::string alias;
    const char* date;
    char sex;
  } cases[] = {
      {"a whole day of seconds", 16, "  86400.00", 1440, "Nighthawk", "05/19/95", 'M'},
      {"3600 seconds", 16, "3600.00", 60, "Nighthawk", "05/19/95", 'M'},
      {"an alias of 50 characters", 2, std::string(50, 'Q'), 47, "Q" + std::string(34, 'q'), "05/19/95", 'M'},
      {"a short date keeps no line feed", 8, "1/1/95", 47, "Nighthawk", "1/1/95", 'M'},
      {"an empty sex line", 6, "", 47, "Nighthawk", "05/19/95", '\0'},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(read_text(kestrix::load_chain_txt, with_line(sample, c.line, c.text))) << c.name;
    EXPECT_EQ(kx_control.caller_minutes_left, c.minutes) << c.name;
    EXPECT_EQ(kx_control.caller_alias, c.alias) << c.name;
    EXPECT_STREQ(kx_control.caller_last_date, c.date) << c.name;
    EXPECT_EQ(kx_control.caller_sex, c.sex) << c.name;
    EXPECT_STREQ(kx_control.caller_password, "Wayne Sysop") << c.name << ": line 23 is where it was";
    EXPECT_STREQ(slot(12), "8N1\n") << c.name << ": line 30 is where it was";
  }
  std::string short_file = dropfile_test::read_file(sample_path(sample));
  short_file = short_file.substr(0, short_file.find("8N1"));
  EXPECT_FALSE(read_text(kestrix::load_chain_txt, short_file)) << "29 lines";
  // read_text cleared kx_control just before, so this value was set during the read that failed. A
  // caller therefore cannot take the kind as a sign that the file was read to its end.
  EXPECT_EQ(kx_control.dropfile_kind, kestrix::kDropChainTxt) << "the kind is set once the file is open";
}

TEST_F(TextReaderTest, ANulByteNeverHidesALineEnd) {
  // A NUL inside a kept line would end it as text before its line feed,
  // and the write-back would join it to the next line.
  std::string text = with_line("CHAIN.TXT/wwiv_remote.TXT", 5, std::string("3\0" "4", 3));
  ASSERT_TRUE(read_text(kestrix::load_chain_txt, text));
  // The NUL is dropped and the characters around it close up, so the three bytes 3, NUL, 4 are
  // kept as "34".
  EXPECT_STREQ(slot(0), "34\n");
  EXPECT_EQ(kx_control.caller_sex, 'M') << "line 6 is where it was";
}

// In the local sample the port is 0 and baud 0 marks the session as local; the -1 of the DORINFO
// and CHAIN.TXT readers is not expected here.
TEST_F(TextReaderTest, SfdoorsDatSamples) {
  static const struct {
    const char* sample;
    uint16_t record;
    const char* name;
    const char* password;
    uint32_t baud;
    int port;
    int16_t minutes;
    uint8_t ansi, sysop_next, error_free;
    uint32_t uploads, downloads, today_kb, upload_kb, download_kb;
    uint16_t node;
    const char* phone;
    const char* city;
    const char* slot15;
  } cases[] = {
      // 350000 KB today: 32 bits kept. No 33rd line: slot 15 empty.
      {"SFDOORS.DAT/spitfire_remote32.DAT", 42, "Gail Hutchins", "Pepper", 9600, 1, 38, 1, 0, 1, 12, 97, 350000, 640,
       7210, 1, "515-555-0142", "Des Moines, Ia", ""},
      {"SFDOORS.DAT/spitfire_local32.DAT", 1, "Mike Sysop", "Letmein", 0, 0, 999, 1, 0, 0, 0, 0, 0, 0, 0, 1,
       "515-555-0100", "West Des Moines, Ia", ""},
      {"SFDOORS.DAT/spitfire_39line.DAT", 7, "Omar Reyes", "Mango", 2400, 0, 29, 0, 0, 0, 0, 0, 0, 0, 0, 1,
       "412-555-0177", "Pittsburgh, Pa", "60\n"},
  };
  for (const auto& c : cases) {
    std::memset(&kx_control, 0, sizeof kx_control);
    std::memset(kestrix::saved_lines[15], 'X', kestrix::kSavedLineSize - 1);
    ASSERT_TRUE(read_with(kestrix::load_sfdoors_dat, sample_path(c.sample))) << c.sample;
    EXPECT_EQ(kx_control.dropfile_kind, kestrix::kDropSfdoorsDat) << c.sample;
    EXPECT_EQ(kx_control.caller_record, c.record) << c.sample;
    EXPECT_STREQ(kx_control.caller_name, c.name) << c.sample;
    EXPECT_STREQ(kx_control.caller_password, c.password) << c.sample;
    EXPECT_EQ(kx_control.baud, c.baud) << c.sample;
    EXPECT_EQ(kx_control.port_number, c.port) << c.sample;
    EXPECT_EQ(kx_control.caller_minutes_left, c.minutes) << c.sample;
    EXPECT_EQ(kx_control.caller_ansi, c.ansi) << c.sample;
    EXPECT_EQ(kx_control.sysop_next, c.sysop_next) << c.sample;
    EXPECT_EQ(kx_control.error_free_connection, c.error_free) << c.sample;
    EXPECT_EQ(kx_control.caller_uploads, c.uploads) << c.sample;
    EXPECT_EQ(kx_control.caller_downloads, c.downloads) << c.sample;
    // A 16-bit counter would turn 350000 into 22320, as 350000 - 5 * 65536 shows.
    EXPECT_EQ(kx_control.caller_today_kb, c.today_kb) << c.sample;
    EXPECT_EQ(kx_control.caller_upload_kb, c.upload_kb) << c.sample;
    EXPECT_EQ(kx_control.caller_download_kb, c.download_kb) << c.sample;
    EXPECT_EQ(kx_control.node_number, c.node) << c.sample;
    EXPECT_STREQ(kx_control.caller_home_phone, c.phone) << c.sample;
    EXPECT_STREQ(kx_control.caller_city, c.city) << c.sample;
    EXPECT_STREQ(slot(15), c.slot15) << c.sample;
  }
}

TEST_F(TextReaderTest, SfdoorsLoginTimeAndCounters) {
  const char* sample = "SFDOORS.DAT/spitfire_remote32.DAT";
  static const struct {
    size_t line;
    const char* text;
    const char* login_time;
  } cases[] = {
      {15, "600", "10:00"},
      {15, "65", "01:05"},
      {15, "0", "00:00"},
      // Minutes that make more than five characters are cut to the field.
      {15, "50140", "-256:"},
      {15, "-1", "00:-0"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(read_text(kestrix::load_sfdoors_dat, with_line(sample, c.line, c.text))) << c.text;
    EXPECT_STREQ(kx_control.login_time, c.login_time) << c.text;
    EXPECT_STREQ(kx_control.caller_city, "Des Moines, Ia") << c.text << ": line 32 is where it was";
  }
  // Too large for 16 bits, which would leave 17828.
  ASSERT_TRUE(read_text(kestrix::load_sfdoors_dat, with_line(sample, 28, "148900")));
  EXPECT_EQ(kx_control.caller_today_kb, 148900u);
  ASSERT_TRUE(read_text(kestrix::load_sfdoors_dat, with_line(sample, 31, "+1 515 555 0142")));
  EXPECT_STREQ(kx_control.caller_home_phone, "+1 515 555 0142") << "15 characters, as the field holds";
}

// Security levels reach 1000 here, more than a byte can hold, and the local sample expects port -1
// and baud 0 together.
TEST_F(TextReaderTest, CallinfoBbsSamples) {
  static const struct {
    const char* sample;
    const char* name;
    const char* city;
    uint16_t security;
    int16_t minutes;
    uint8_t ansi;
    const char* password;
    const char* phone;
    uint16_t rows;
    int port;
    uint32_t baud;
  } cases[] = {
      // COM0 on line 29: local, whatever rate line 31 gives.
      {"CALLINFO.BBS/wildcat_local.BBS", "Sysop", "Ridgecrest, Ca", 1000, 120, 1, "Wcatsys", "760-555-0100", 24, -1,
       0},
      {"CALLINFO.BBS/wildcat_remote2400.BBS", "Donna Reese", "Fresno, Ca", 20, 60, 0, "Kitty", "209-555-0181", 23, 0,
       2400},
      {"CALLINFO.BBS/wildcat_remote9600_mnp.BBS", "Victor Almeida", "Visalia, Ca", 50, 45, 1, "Gr8white",
       "209-555-0173", 25, 1, 19200},
  };
  for (const auto& c : cases) {
    std::memset(&kx_control, 0, sizeof kx_control);
    ASSERT_TRUE(read_with(kestrix::load_callinfo_bbs, sample_path(c.sample))) << c.sample;
    EXPECT_EQ(kx_control.dropfile_kind, kestrix::kDropCallinfoBbs) << c.sample;
    EXPECT_STREQ(kx_control.caller_name, c.name) << c.sample;
    EXPECT_STREQ(kx_control.caller_city, c.city) << c.sample;
    EXPECT_EQ(kx_control.caller_security, c.security) << c.sample;
    EXPECT_EQ(kx_control.caller_minutes_left, c.minutes) << c.sample;
    EXPECT_EQ(kx_control.caller_ansi, c.ansi) << c.sample;
    EXPECT_STREQ(kx_control.caller_password, c.password) << c.sample;
    EXPECT_STREQ(kx_control.caller_home_phone, c.phone) << c.sample;
    EXPECT_EQ(kx_control.caller_screen_rows, c.rows) << c.sample;
    EXPECT_EQ(kx_control.port_number, c.port) << c.sample;
    EXPECT_EQ(kx_control.baud, c.baud) << c.sample;
  }
  const char* sample = "CALLINFO.BBS/wildcat_remote2400.BBS";
  static const struct {
    const char* line29;
    int port;
    uint32_t baud;
  } ports[] = {{"1", 0, 2400}, {"0", -1, 0}, {"2", 1, 2400}, {"COM3", 2, 2400}};
  for (const auto& p : ports) {
    ASSERT_TRUE(read_text(kestrix::load_callinfo_bbs, with_line(sample, 29, p.line29))) << p.line29;
    EXPECT_EQ(kx_control.port_number, p.port) << p.line29;
    EXPECT_EQ(kx_control.baud, p.baud) << p.line29;
  }
  std::string thirty = dropfile_test::read_file(sample_path(sample));
  thirty = thirty.substr(0, thirty.find("2400\r\n"));
  EXPECT_FALSE(read_text(kestrix::load_callinfo_bbs, thirty)) << "thirty lines";
}

}  // namespace
