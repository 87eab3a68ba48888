// Session end's write-back of the text drop files: each sample read and
// written back, compared line by line with what the BBS should get, the
// values that need more than 16 bits, and a write-back that must leave the
// BBS's file alone.
#include <sys/stat.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "door/util/util.h"
#include "dropfile_test_support.h"

namespace {

using dropfile_test::DropFileTest;
using dropfile_test::read_file;
using dropfile_test::sample_path;

// Lines with their CR LF, so that line ends are compared too.
std::vector<std::string> disk_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    // The test for npos matters: npos + 1 wraps to 0, which would send `start` back to the
    // beginning and loop for ever. A last line without a line feed is kept as it is, so "a\r\nb"
    // gives "a\r\n" and "b", and joining the lines gives back the exact text.
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, next - start));
    start = next;
  }
  return lines;
}

// Names that start with a dot are left out, "." and ".." among them, and a directory that cannot
// be opened gives an empty list. The order is that of readdir, unsorted, so comparing the result
// with a fixed list is dependable for a single name.
std::vector<std::string> names_in(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (const dirent* entry = readdir(d))
      if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    closedir(d);
  }
  return names;
}

class WriteBackTest : public DropFileTest {
 protected:
  void SetUp() override {
    DropFileTest::SetUp();
    // Set after the base class's SetUp, so this is the value the tests start from.
    kx_control.node_number = 1;
  }
  // Puts a sample in place as `name`, reads it as session start would.
  void start_with(const char* sample, const char* name) {
    copy_sample(sample, name);
    kestrix::run_drop_file_step();
  }
};

// Runs the whole round trip: the sample is read into kx_control, written back at once with no
// field changed, and compared with the file of the expected name under writeback/. Some cases use
// a lower-case name, which the write-back has to keep.
TEST_F(WriteBackTest, EachSampleIsWrittenBackAsTheBbsExpectsIt) {
  static const struct {
    const char* sample;
    const char* name;  // as the BBS wrote it
    uint8_t kind;
    const char* expected;
  } cases[] = {
      {"DOOR.SYS/original31.SYS", "DOOR.SYS", kestrix::kDropDoorSys, "original31.SYS"},
      {"DOOR.SYS/gap52_remote.SYS", "door.sys", kestrix::kDropDoorSys52, "gap52_remote.SYS"},
      {"DOOR.SYS/pcboard_style_long.SYS", "DOOR.SYS", kestrix::kDropDoorSys52, "pcboard_style_long.SYS"},
      {"DOOR.SYS/ra_local_52.SYS", "DOOR.SYS", kestrix::kDropDoorSys52, "ra_local_52.SYS"},
      {"DOOR.SYS_short/short5_local.SYS", "DOOR.SYS", kestrix::kDropDoorSysShort, "short5_local.SYS"},
      {"DOOR.SYS_short/short5_remote.SYS", "DOOR.SYS", kestrix::kDropDoorSysShort, "short5_remote.SYS"},
      {"DOOR.SYS_short/doorway_6line_remote.SYS", "DOOR.SYS", kestrix::kDropDoorSysShort,
       "doorway_6line_remote.SYS"},
      {"SFDOORS.DAT/spitfire_remote32.DAT", "SFDOORS.DAT", kestrix::kDropSfdoorsDat, "spitfire_remote32.DAT"},
      {"SFDOORS.DAT/spitfire_local32.DAT", "sfdoors.dat", kestrix::kDropSfdoorsDat, "spitfire_local32.DAT"},
      {"SFDOORS.DAT/spitfire_39line.DAT", "SFDOORS.DAT", kestrix::kDropSfdoorsDat, "spitfire_39line.DAT"},
      {"CHAIN.TXT/wwiv_remote.TXT", "CHAIN.TXT", kestrix::kDropChainTxt, "wwiv_remote.TXT"},
      {"CHAIN.TXT/wwiv_local_KB.TXT", "chain.txt", kestrix::kDropChainTxt, "wwiv_local_KB.TXT"},
      {"CHAIN.TXT/long_sysop_unlimited.TXT", "CHAIN.TXT", kestrix::kDropChainTxt, "long_sysop_unlimited.TXT"},
  };
  for (const auto& c : cases) {
    // A new directory for each case leaves one drop file to be found, so an earlier case's file
    // cannot be picked up instead.
    files_test::TempDir here;
    ASSERT_EQ(host::files().change_directory(here.root().c_str()), host::kDosOk);
    here.write(c.name, read_file(sample_path(c.sample)));
    kestrix::run_drop_file_step();
    // Stops here on a wrong kind, because the write-back goes by this field and the line
    // comparison would then report differences of the wrong format.
    ASSERT_EQ(kx_control.dropfile_kind, c.kind) << c.sample;
    kestrix::write_back_drop_file();
    const std::vector<std::string> written = disk_lines(here.read(c.name));
    const std::vector<std::string> expected =
        disk_lines(read_file(sample_path(std::string("writeback/") + c.expected)));
    // A wrong line count does not end the test; the loop below runs to the shorter length, so the
    // lines that differ are reported too.
    EXPECT_EQ(written.size(), expected.size()) << c.sample;
    for (size_t i = 0; i < std::min(written.size(), expected.size()); ++i)
      EXPECT_EQ(written[i], expected[i]) << c.sample << ": line " << i + 1;
    EXPECT_EQ(names_in(here.root()), std::vector<std::string>{c.name}) << c.sample << ": one file, the BBS's own";
  }
  // The loop left the current directory at the last case's, so it is set back to `dir`, where
  // start_with() puts its samples.
  ASSERT_EQ(host::files().change_directory(dir.root().c_str()), host::kDosOk);
}

// The fields are set between reading and writing, since reading fills them from the sample.
// Neighbouring counters differ by one (70001 and 70002, 148901 and 148902), so two swapped fields
// would show. The time appears as minutes, as seconds, or both: 1440 minutes are 1440 * 60 = 86400
// seconds, which no longer fits 16 bits. The record, 40000, fits an unsigned 16-bit value but not
// a signed one.
TEST_F(WriteBackTest, ValuesBeyondSixteenBitsAreWrittenWhole) {
  static const struct {
    const char* sample;
    const char* name;
    std::vector<std::pair<size_t, std::string>> lines;  // line number, text
  } cases[] = {
      {"DOOR.SYS/gap52_remote.SYS",
       "DOOR.SYS",
       {{16, "70000\r\n"}, {18, "86400\r\n"}, {19, "1440\r\n"}, {28, "70001\r\n"}, {29, "70002\r\n"},
        {30, "148900\r\n"}, {48, "148901\r\n"}, {49, "148902\r\n"}, {26, "40000\r\n"}}},
      {"SFDOORS.DAT/spitfire_remote32.DAT",
       "SFDOORS.DAT",
       {{7, "1440\r\n"}, {12, "70001\r\n"}, {13, "70002\r\n"}, {28, "148900\r\n"}, {29, "148901\r\n"},
        {30, "148902\r\n"}, {1, "40000\r\n"}}},
      {"CHAIN.TXT/wwiv_remote.TXT", "CHAIN.TXT", {{16, "    86400.00\r\n"}, {1, "40000\r\n"}}},
  };
  for (const auto& c : cases) {
    files_test::TempDir here;
    ASSERT_EQ(host::files().change_directory(here.root().c_str()), host::kDosOk);
    here.write(c.name, read_file(sample_path(c.sample)));
    kestrix::run_drop_file_step();
    kx_control.caller_minutes_left = 1440;
    kx_control.caller_call_count = 70000;
    kx_control.caller_uploads = 70001;
    kx_control.caller_downloads = 70002;
    kx_control.caller_today_kb = 148900;
    kx_control.caller_upload_kb = 148901;
    kx_control.caller_download_kb = 148902;
    kx_control.caller_record = 40000;
    kestrix::write_back_drop_file();
    const std::vector<std::string> written = disk_lines(here.read(c.name));
    for (const auto& [number, text] : c.lines) {
      // Line numbers in the table count from 1. This stops before a short file would be indexed
      // past its end.
      ASSERT_GT(written.size(), number - 1) << c.sample;
      EXPECT_EQ(written[number - 1], text) << c.sample << ": line " << number;
    }
  }
  ASSERT_EQ(host::files().change_directory(dir.root().c_str()), host::kDosOk);
}

// The record must survive unchanged at 99999, while the time is cut to 32767 minutes on reading
// and written back as that. Where the file holds seconds, the result is 32767 * 60 = 1966020.
// CHAIN.TXT gives its time in seconds, so its input of 5999940.00 stands for 99999 minutes. A
// seconds_line of 0 means there is no separate seconds line to check.
TEST_F(WriteBackTest, ARecordAboveSixteenBitsAndAClampedTimeComeBackAsTheBbsWroteThem) {
  static const struct {
    const char* sample;
    const char* name;
    size_t record_line, minutes_line;
    const char* minutes_in;  // more than the field holds
    const char* minutes_text;
    size_t seconds_line;
    const char* seconds_text;
  } cases[] = {
      {"DOOR.SYS/gap52_remote.SYS", "DOOR.SYS", 26, 19, "99999", "32767\r\n", 18, "1966020\r\n"},
      {"SFDOORS.DAT/spitfire_remote32.DAT", "SFDOORS.DAT", 1, 7, "65535", "32767\r\n", 0, ""},
      {"CHAIN.TXT/wwiv_remote.TXT", "CHAIN.TXT", 1, 16, "5999940.00", "    1966020.00\r\n", 0, ""},
  };
  for (const auto& c : cases) {
    files_test::TempDir here;
    ASSERT_EQ(host::files().change_directory(here.root().c_str()), host::kDosOk);
    std::vector<std::string> lines = disk_lines(read_file(sample_path(c.sample)));
    lines[c.record_line - 1] = "99999\r\n";
    // The replacement needs its own CR LF, because disk_lines() keeps line ends as part of each
    // line and the loop below joins them with nothing between.
    lines[c.minutes_line - 1] = std::string(c.minutes_in) + "\r\n";
    std::string text;
    for (const std::string& line : lines) text += line;
    here.write(c.name, text);
    kestrix::run_drop_file_step();
    EXPECT_EQ(kx_control.caller_record, 99999u) << c.sample;
    EXPECT_EQ(kx_control.caller_minutes_left, 32767) << c.sample;
    kestrix::write_back_drop_file();
    std::vector<std::string> written = disk_lines(here.read(c.name));
    ASSERT_GE(written.size(), c.minutes_line) << c.sample;
    EXPECT_EQ(written[c.record_line - 1], "99999\r\n") << c.sample;
    EXPECT_EQ(written[c.minutes_line - 1], c.minutes_text) << c.sample;
    if (c.seconds_line) {
      EXPECT_EQ(written[c.seconds_line - 1], c.seconds_text) << c.sample;
    }

    // A time left that went below zero is written back as none left.
    kx_control.caller_minutes_left = -3;
    // Writes again without reading first, so the kind and the other fields must still be in place
    // after the first write-back.
    kestrix::write_back_drop_file();
    written = disk_lines(here.read(c.name));
    // Looks just for a minus sign, since the formats write the time differently: whole minutes in
    // two of them, padded seconds with decimals in CHAIN.TXT.
    EXPECT_EQ(written[c.minutes_line - 1].find('-'), std::string::npos) << c.sample << ": " << written[c.minutes_line - 1];
  }
  ASSERT_EQ(host::files().change_directory(dir.root().c_str()), host::kDosOk);
}

TEST_F(WriteBackTest, WhatTheDoorChangedReachesTheFile) {
  start_with("DOOR.SYS/gap52_remote.SYS", "DOOR.SYS");
  kx_control.baud = 57600;  // the port was opened at a locked rate
  kx_control.caller_rip = 1;
  kx_control.error_free_connection = 0;
  kx_copy_text(kx_control.caller_alias, "Yammy", sizeof kx_control.caller_alias);
  kestrix::write_back_drop_file();
  const std::vector<std::string> written = disk_lines(dir.read("DOOR.SYS"));
  EXPECT_EQ(written[4], "57600\r\n");
  EXPECT_EQ(written[19], "RIP\r\n");
  EXPECT_EQ(written[35], "YAMMY\r\n");
  EXPECT_EQ(written[37], "N\r\n");
  EXPECT_STREQ(kx_control.caller_alias, "YAMMY") << "the field itself is upper-cased";
  EXPECT_STREQ(kx_control.caller_name, "RICK YAMADA");

  start_with("CHAIN.TXT/wwiv_remote.TXT", "CHAIN.TXT");
  // The sample is a remote caller's, so the local session in the output comes from these two
  // fields alone.
  kx_control.baud = 0;
  kx_control.port_number = -1;
  kestrix::write_back_drop_file();
  const std::vector<std::string> chain = disk_lines(dir.read("CHAIN.TXT"));
  EXPECT_EQ(chain[14], "0\r\n") << "a local session";
  EXPECT_EQ(chain[19], "KB\r\n");
  EXPECT_EQ(chain[20], "0\r\n");
}

TEST_F(WriteBackTest, KindsWithoutATextWriteBackWriteNothing) {
  static const struct {
    const char* sample;
    const char* name;
  } cases[] = {
      {"DORINFO1.DEF/ra_remote_node1.DEF", "DORINFO1.DEF"},
      {"CALLINFO.BBS/wildcat_remote2400.BBS", "CALLINFO.BBS"},
  };
  for (const auto& c : cases) {
    files_test::TempDir here;
    ASSERT_EQ(host::files().change_directory(here.root().c_str()), host::kDosOk);
    // Compared as one string, not line by line, so a change to any byte fails.
    const std::string before = read_file(sample_path(c.sample));
    here.write(c.name, before);
    kestrix::run_drop_file_step();
    kestrix::write_back_drop_file();
    EXPECT_EQ(here.read(c.name), before) << c.sample;
  }
  ASSERT_EQ(host::files().change_directory(dir.root().c_str()), host::kDosOk);
  copy_sample("DOOR.SYS/original31.SYS", "DOOR.SYS");
  kestrix::run_drop_file_step();
  // The file is on disk and its values are loaded; the kind alone is changed, which must be enough
  // to stop the write-back.
  kx_control.dropfile_kind = kestrix::kDropNone;
  kestrix::write_back_drop_file();
  EXPECT_EQ(dir.read("DOOR.SYS"), read_file(sample_path("DOOR.SYS/original31.SYS"))) << "a local session";
}

TEST_F(WriteBackTest, TheBbsKeepsItsFileWholeWhenTheNewOneCannotTakeItsPlace) {
  const std::string before = read_file(sample_path("DOOR.SYS/original31.SYS"));
  start_with("DOOR.SYS/original31.SYS", "DOOR.SYS");
  // Mode 0444 bars opening the file for writing, but a rename over it depends on the directory's
  // permissions instead. The write-back must therefore respect the file's own mode when it puts a
  // new file in place, and remove that new file if it gives up.
  chmod(dir.path("DOOR.SYS").c_str(), 0444);
  kestrix::write_back_drop_file();
  EXPECT_EQ(dir.read("DOOR.SYS"), before) << "a read-only drop file";
  EXPECT_EQ(names_in(dir.root()), std::vector<std::string>{"DOOR.SYS"}) << "no new file is left behind";
}

TEST_F(WriteBackTest, WithoutRoomForANewFileTheFileIsRewrittenInPlace) {
  start_with("DOOR.SYS_short/short5_remote.SYS", "DOOR.SYS");
  // A directory holding that name keeps a regular file from being created there, which forces the
  // fallback of writing into DOOR.SYS itself. The 12 set below must then turn up as the fourth
  // line, and the exact comparison would also catch leftover old text at the end.
  dir.make_dir("DOOR.SY~");  // where the new file would go
  kx_control.caller_minutes_left = 12;
  kestrix::write_back_drop_file();
  EXPECT_EQ(dir.read("DOOR.SYS"), "Bob Tanaka\r\n1\r\n2400\r\n12\r\nM\r\n");
}

}  // namespace
