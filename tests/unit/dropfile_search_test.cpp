// Finding the drop file: path helpers, the access test, prefixed strings,
// the node's DORINFO name, the newer-file rule within a directory and the
// order of the directories.
#include <sys/stat.h>
#include <utime.h>

#include <string>

#include "door/plat/plat.h"
#include "door/util/util.h"
#include "dropfile_test_support.h"

namespace {

using dropfile_test::DropFileTest;
using kestrix::file_access_test;

// A backslash is put between directory and name unless the directory is empty or already ends in
// either kind of slash. "/home/bbs" gets a backslash too: the style of the path is not looked at.
TEST(DropFilePaths, JoinNameEndAndDirectoryPart) {
  static const struct {
    const char* dir;
    const char* name;
    const char* joined;
  } joins[] = {
      {"", "DOOR.SYS", "DOOR.SYS"},
      {"C:\\BBS", "DOOR.SYS", "C:\\BBS\\DOOR.SYS"},
      {"C:\\BBS\\", "DOOR.SYS", "C:\\BBS\\DOOR.SYS"},
      {".\\", "CHAIN.TXT", ".\\CHAIN.TXT"},
      {"/home/bbs/node1/", "DOOR.SYS", "/home/bbs/node1/DOOR.SYS"},
      {"/home/bbs", "DOOR.SYS", "/home/bbs\\DOOR.SYS"},
  };
  for (const auto& j : joins) EXPECT_STREQ(kestrix::join_dir_and_name(j.dir, j.name), j.joined) << j.dir;
  // The directory, one backslash and the 8 characters of DOOR.SYS come to exactly kFoundPathSize,
  // which leaves no room for the terminator. One character less, as in the check after it, just
  // fits.
  const std::string deep(kestrix::kFoundPathSize - 9, 'd');
  EXPECT_STREQ(kestrix::join_dir_and_name(deep.c_str(), "DOOR.SYS"), "") << "a path that does not fit names nothing";
  EXPECT_STREQ(kestrix::join_dir_and_name(deep.substr(1).c_str(), "DOOR.SYS"), (deep.substr(1) + "\\DOOR.SYS").c_str());

  // A plain comparison of endings that ignores case: MYDOOR.SYS counts as ending in DOOR.SYS
  // because no separator is asked for, and a path shorter than the name never matches.
  static const struct {
    const char* path;
    const char* name;
    bool ends;
  } ends[] = {
      {"C:\\BBS\\door.sys", "DOOR.SYS", true}, {"DOOR.SYS", "DOOR.SYS", true}, {"MYDOOR.SYS", "DOOR.SYS", true},
      {"DOOR.SY", "DOOR.SYS", false},          {"OR.SYS", "DOOR.SYS", false},  {"C:\\DOOR.SYS\\", "DOOR.SYS", false},
  };
  for (const auto& e : ends) EXPECT_EQ(kestrix::name_ends_with(e.path, e.name), e.ends) << e.path;

  // The length takes in the last separator or the drive's colon, so "C:\RA\" counts 6. Another
  // file name can be put straight after that many characters.
  static const struct {
    const char* path;
    size_t length;
  } dirs[] = {{"EXITINFO.BBS", 0}, {"C:EXITINFO.BBS", 2}, {"C:\\RA\\EXITINFO.BBS", 6}, {"/bbs/x/EXITINFO.BBS", 7}};
  for (const auto& d : dirs) EXPECT_EQ(kestrix::directory_length(d.path), d.length) << d.path;
}

// In these records the first byte is the length and the text follows without a terminator. The two
// directions treat too much text differently: reading a length above the capacity gives an empty
// string, writing cuts the text to the capacity.
TEST(DropFilePaths, PrefixedStringsKeepTheirCapacity) {
  static const struct {
    const char* name;
    uint8_t record[8];
    size_t capacity;
    const char* text;
  } reads[] = {
      {"fits", {3, 'A', 'B', 'C', 'x', 'x'}, 5, "ABC"},
      {"exactly the capacity", {5, 'A', 'B', 'C', 'D', 'E', 'x'}, 5, "ABCDE"},
      {"longer than the capacity reads empty", {6, 'A', 'B', 'C', 'D', 'E', 'F'}, 5, ""},
      {"empty", {0, 'A'}, 5, ""},
  };
  for (const auto& r : reads) {
    char text[8];
    // With the buffer full of Z's, a terminator that was not written would show up as extra
    // letters.
    std::memset(text, 'Z', sizeof text);
    kestrix::prefixed_to_cstr(text, r.record, r.capacity);
    EXPECT_STREQ(text, r.text) << r.name;
  }
  static const struct {
    const char* name;
    const char* text;
    uint8_t record[8];
  } writes[] = {
      {"short: the bytes after it stay", "AB", {2, 'A', 'B', '*', '*', '*', '*', '*'}},
      {"cut to the capacity", "ABCDEFG", {5, 'A', 'B', 'C', 'D', 'E', '*', '*'}},
      {"empty", "", {0, '*', '*', '*', '*', '*', '*', '*'}},
  };
  for (const auto& w : writes) {
    uint8_t record[8];
    // The stars mark bytes that must not change. With capacity 5 the field takes 6 of the 8 bytes,
    // so the whole-record comparison also catches a write past its end.
    std::memset(record, '*', sizeof record);
    kestrix::cstr_to_prefixed(record, 5, w.text);
    EXPECT_EQ(std::memcmp(record, w.record, sizeof record), 0) << w.name;
  }
}

// The node becomes a single character to keep the name at eight: 0 to 9 as digits, 10 to 35 as A
// to Z, so 12 gives C. From 36 on there is no character left and the name falls back to
// DORINFO1.DEF.
TEST(DropFilePaths, NodeDorinfoName) {
  static const struct {
    uint16_t node;
    const char* name;
  } cases[] = {{0, "DORINFO0.DEF"},  {1, "DORINFO1.DEF"},  {9, "DORINFO9.DEF"},  {10, "DORINFOA.DEF"},
               {12, "DORINFOC.DEF"}, {35, "DORINFOZ.DEF"}, {36, "DORINFO1.DEF"}, {65535, "DORINFO1.DEF"}};
  for (const auto& c : cases) {
    char name[kestrix::kDorinfoNameSize];
    kestrix::node_dorinfo_name(c.node, name);
    EXPECT_STREQ(name, c.name) << c.node;
  }
}

class DropFileSearchTest : public DropFileTest {
 protected:
  // A file whose last write is `seconds` after a fixed moment (even, as DOS
  // keeps two-second steps).
  void write_at(const std::string& name, int seconds, const std::string& text = "x\r\n") const {
    dir.write(name, text);
    // A fixed time, not the clock, makes the age difference between two files exact. It is set
    // after the file is written, since writing would replace it.
    const time_t when = 1000000000 + seconds;
    const utimbuf times{when, when};
    utime(dir.path(name).c_str(), &times);
  }
  int scan(const char* const* names, int count, const char* where = ".\\") {
    // Emptied before each scan so that a path from an earlier one cannot be taken for a result.
    // The return value is an index into names, or -1 when none of them is there.
    path[0] = '\0';
    return kestrix::scan_drop_dir(names, count, path, where);
  }
  char path[kestrix::kFoundPathSize];
};

// Mode 0 asks only whether the path exists, 4 whether it can be read, 2 whether it can be written
// and 6 both. Directories and roots pass mode 0 but fail the read and write modes tried here, so a
// directory is not mistaken for a usable file.
TEST_F(DropFileSearchTest, AccessTestModes) {
  dir.write("FILE.TXT", "x");
  dir.write("RDONLY.TXT", "x");
  chmod(dir.path("RDONLY.TXT").c_str(), 0444);
  dir.make_dir("SUB");
  static const struct {
    const char* path;
    int mode;
    int result;
  } cases[] = {
      {"FILE.TXT", 0, 0},    {"file.txt", 4, 0},    {"FILE.TXT", 2, 0},    {"FILE.TXT", 6, 0},
      {"RDONLY.TXT", 0, 0},  {"RDONLY.TXT", 4, 0},  {"RDONLY.TXT", 2, -1}, {"RDONLY.TXT", 1, -1},
      {"SUB", 0, 0},         {"SUB", 4, -1},        {"SUB", 6, -1},        {"MISSING.TXT", 0, -1},
      {"MISSING.TXT", 4, -1}, {"\\", 0, 0},         {"\\", 4, -1},         {"C:\\", 0, 0},
      {"C:\\", 2, -1},       {"", 0, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(file_access_test(c.path, c.mode), c.result) << c.path << " mode " << c.mode;
  // Modes 2 and 6 were tried on this file, so its text shows that testing for write access does
  // not truncate it.
  EXPECT_EQ(dir.read("FILE.TXT"), "x") << "the tests open and close, nothing more";
}

// The order is the order of preference, and the expected results below are indexes into it, so
// moving an entry changes them. DORINFO3.DEF takes the place of the node's own file.
const char* const kNames[] = {"EXITINFO.BBS", "DORINFO3.DEF", "DORINFO1.DEF", "CHAIN.TXT",
                              "SFDOORS.DAT",  "DOOR.SYS",     "CALLINFO.BBS"};

// The limit lies between the 10 and 12 second cases. DORINFO1.DEF is an exception: once the node's
// own DORINFO is found it is passed over, even when it is 100 seconds newer.
TEST_F(DropFileSearchTest, ALaterCandidateWinsOnlyWhenMoreThanTenSecondsNewer) {
  static const struct {
    const char* name;
    const char* first;
    int first_time;
    const char* second;
    int second_time;
    int chosen;
  } cases[] = {
      {"same time: the earlier in the table", "CHAIN.TXT", 0, "DOOR.SYS", 0, 3},
      {"10 seconds newer is not enough", "CHAIN.TXT", 0, "DOOR.SYS", 10, 3},
      {"12 seconds newer wins", "CHAIN.TXT", 0, "DOOR.SYS", 12, 5},
      {"older loses", "CHAIN.TXT", 20, "DOOR.SYS", 0, 3},
      {"EXITINFO.BBS over a file written just after", "EXITINFO.BBS", 0, "DOOR.SYS", 8, 0},
      {"the node's DORINFO over a newer DORINFO1.DEF", "DORINFO3.DEF", 0, "DORINFO1.DEF", 100, 1},
      {"DORINFO1.DEF over a CALLINFO.BBS 4 seconds newer", "DORINFO1.DEF", 0, "CALLINFO.BBS", 4, 2},
  };
  for (const auto& c : cases) {
    // A new directory for each case keeps the files of earlier cases out of the scan, which looks
    // in the current directory.
    files_test::TempDir here;
    ASSERT_EQ(host::files().change_directory(here.root().c_str()), host::kDosOk);
    here.write(c.first, "x");
    here.write(c.second, "x");
    const time_t first = 1000000000 + c.first_time, second = 1000000000 + c.second_time;
    const utimbuf t1{first, first}, t2{second, second};
    utime(here.path(c.first).c_str(), &t1);
    utime(here.path(c.second).c_str(), &t2);
    EXPECT_EQ(scan(kNames, 7), c.chosen) << c.name;
    EXPECT_EQ(std::string(path), std::string(".\\") + kNames[c.chosen]) << c.name;
  }
  // The last case's directory went out of scope with the loop, so the test returns to the
  // fixture's own, where it has written no files.
  ASSERT_EQ(host::files().change_directory(dir.root().c_str()), host::kDosOk);
  EXPECT_EQ(scan(kNames, 7), -1) << "an empty directory";
  EXPECT_STREQ(path, "") << "the path buffer is left alone";
}

// For node 1 the table holds the same name twice. The first of the two entries is the one
// reported.
TEST_F(DropFileSearchTest, NodeOneMakesBothDorinfoEntriesTheSameFile) {
  write_at("dorinfo1.def", 0);
  const char* const names[] = {"EXITINFO.BBS", "DORINFO1.DEF", "DORINFO1.DEF"};
  EXPECT_EQ(scan(names, 3), 1);
  EXPECT_STREQ(path, ".\\DORINFO1.DEF") << "found without regard to case, named as the table names it";
}

// The order is dropfile_dir, the current directory, then RA, QUICK, PCB and BBS. The search stops
// at the first directory holding one of the names; file ages count only within a directory.
TEST_F(DropFileSearchTest, DirectoriesAreTriedInOrderAndTheFirstWithAFileWins) {
  static const struct {
    const char* name;
    std::vector<std::string> files;  // relative to the temporary directory
    bool dropfile_dir_set;
    std::vector<std::pair<const char*, std::string>> env;
    std::string found_dir;  // "" = none found
    int index;
  } cases[] = {
      {"the current directory first, however old its file", {"DOOR.SYS", "RA/CHAIN.TXT"}, false, {{"RA", "RA"}}, ".\\", 5},
      {"then RA", {"RA/CHAIN.TXT", "BBS/DOOR.SYS"}, false, {{"RA", "RA"}, {"BBS", "BBS"}}, "RA", 3},
      {"QUICK before PCB and BBS", {"QUICK/SFDOORS.DAT", "PCB/DOOR.SYS"}, false,
       {{"QUICK", "QUICK"}, {"PCB", "PCB"}, {"BBS", "BBS"}}, "QUICK", 4},
      {"BBS last", {"BBS/CALLINFO.BBS"}, false, {{"RA", "RA"}, {"QUICK", "QUICK"}, {"PCB", "PCB"}, {"BBS", "BBS"}},
       "BBS", 6},
      {"an unset variable is passed over", {"PCB/DOOR.SYS"}, false, {{"PCB", "PCB"}}, "PCB", 5},
      {"dropfile_dir before the current directory", {"CFG/CHAIN.TXT", "DOOR.SYS"}, true, {}, "CFG", 3},
      {"dropfile_dir without a file: the current directory", {"DOOR.SYS"}, true, {}, ".\\", 5},
      {"nothing anywhere", {}, true, {{"RA", "RA"}}, "", -1},
  };
  for (const auto& c : cases) {
    files_test::TempDir here;
    // All five exist in each case, so a variable can point to a directory that is there but holds
    // no drop file, and the search has to go on past it.
    for (const char* sub : {"CFG", "RA", "QUICK", "PCB", "BBS"}) here.make_dir(sub);
    ASSERT_EQ(host::files().change_directory(here.root().c_str()), host::kDosOk);
    for (const std::string& f : c.files) here.write(f, "x\r\n");
    // Variables and dropfile_dir are both set afresh for each case; one left from the case before
    // would add a directory to the search.
    fake.process.env.clear();
    for (const auto& [variable, sub] : c.env) fake.process.env[variable] = here.path(sub);
    kx_copy_text(kx_control.dropfile_dir, c.dropfile_dir_set ? here.path("CFG").c_str() : "",
                 sizeof kx_control.dropfile_dir);
    char found[kestrix::kFoundPathSize] = "";
    // The marker shows that a search without a result leaves the directory buffer alone, so
    // callers must test the index before using it.
    char found_dir[kestrix::kFoundPathSize] = "unchanged";
    EXPECT_EQ(kestrix::locate_drop_file(kNames, 7, found, found_dir), c.index) << c.name;
    if (c.index < 0) {
      EXPECT_STREQ(found_dir, "unchanged") << c.name;
      continue;
    }
    // The current directory is reported as ".\" and not as a full path; the others come back just
    // as the variable or dropfile_dir gave them.
    const std::string expected_dir = c.found_dir == ".\\" ? ".\\" : here.path(c.found_dir);
    EXPECT_EQ(std::string(found_dir), expected_dir) << c.name;
    EXPECT_EQ(std::string(found), kestrix::join_dir_and_name(expected_dir.c_str(), kNames[c.index])) << c.name;
  }
  ASSERT_EQ(host::files().change_directory(dir.root().c_str()), host::kDosOk);
}

// The directory buffer is optional: a null pointer is accepted, and the index and full path are
// still returned.
TEST_F(DropFileSearchTest, WithoutADirectoryBufferOnlyThePathIsWritten) {
  write_at("MYDROP.DAT", 0);
  const char* const names[] = {"MYDROP.DAT"};
  char found[kestrix::kFoundPathSize] = "";
  EXPECT_EQ(kestrix::locate_drop_file(names, 1, found, nullptr), 0);
  EXPECT_STREQ(found, ".\\MYDROP.DAT");
}

}  // namespace
