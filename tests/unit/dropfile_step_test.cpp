// The drop-file step of session start: a file named by dropfile_dir, the
// search, EXITINFO.BBS with its DORINFO1.DEF, and the ways a missing or
// broken drop file ends (hook, local session, fatal error).
#include <gmock/gmock.h>

#include <string>

#include "door/session/config_internal.h"
#include "door/session/exitinfo.h"
#include "door/util/util.h"
#include <vector>

#include "dropfile_test_support.h"

namespace {

using dropfile_test::DropFileTest;
using host::fake::ExitCalled;

// Fixture for running the whole step rather than a single loader. A test lays files in a temporary
// directory, sets the inputs in kx_control and calls run_drop_file_step, then reads the result
// from kx_control, found_drop_file and found_drop_dir. An end of the process arrives as an
// ExitCalled exception.
class DropFileStepTest : public DropFileTest {
 protected:
  void SetUp() override {
    DropFileTest::SetUp();
    kestrix::reset_config_state();
    // The node number steers which DORINFO file is looked for, so it needs a definite value before
    // the step runs. Tests for other nodes overwrite it.
    kx_control.node_number = 1;
  }
  void TearDown() override {
    kestrix::reset_config_state();
    hook_calls = 0;
    DropFileTest::TearDown();
  }
  // An empty name clears the setting and so leaves the step to its search; it does not stand for
  // the temporary directory itself. The string from dir.path() lives until the full call
  // expression ends, long enough for the copy.
  void name_in_dropfile_dir(const std::string& relative) {
    kx_copy_text(kx_control.dropfile_dir, relative.empty() ? "" : dir.path(relative).c_str(),
                 sizeof kx_control.dropfile_dir);
  }
  // Runs the step, expecting it to end the process; returns the code.
  int step_exit_code() {
    testing::internal::CaptureStderr();
    // Stays -1 when the step returns normally, so -1 means that the process would have gone on.
    int code = -1;
    try {
      kestrix::run_drop_file_step();
    } catch (const ExitCalled& exit) {
      code = exit.code;
    }
    // Reached on both ways out, since ExitCalled is caught above. Googletest allows one stderr
    // capture at a time, and one left open would break the next call.
    stderr_text = testing::internal::GetCapturedStderr();
    return code;
  }
  std::string stderr_text;
  // Static because the hooks are lambdas without captures, the only kind that converts to a plain
  // function pointer, and so have no fixture object to count in. It outlives each test, hence the
  // reset in TearDown.
  static inline int hook_calls = 0;
};

TEST_F(DropFileStepTest, DropfileDirNamingAFileOrADirectory) {
  dir.make_dir("BBS");
  // The CHAIN.TXT in the current directory belongs to another caller than the files in BBS, so the
  // caller's name shows which place was read.
  copy_sample("CHAIN.TXT/wwiv_remote.TXT", "CHAIN.TXT");            // in the current directory
  copy_sample("DOOR.SYS/gap52_remote.SYS", "BBS/DOOR.SYS");
  copy_sample("DORINFO1.DEF/rbbs_style_mixedcase.DEF", "BBS/DORINFO7.DEF");
  // BBS holds a DOOR.SYS as well, and the directory case expects this file to be taken, so
  // SFDOORS.DAT ranks before DOOR.SYS in a search.
  copy_sample("SFDOORS.DAT/spitfire_remote32.DAT", "BBS/SFDOORS.DAT");
  // Exists but has a name the step does not know. Naming it must lead to the ordinary search of
  // the current directory and not to an error.
  dir.write("BBS/NOTES.TXT", "not a drop file\r\n");
  static const struct {
    const char* name;
    const char* dropfile_dir;
    uint8_t kind;
    const char* caller;
    const char* found_file;  // relative to the temporary directory, or as found
    const char* found_dir;
  } cases[] = {
      {"a DOOR.SYS named directly", "BBS/DOOR.SYS", kestrix::kDropDoorSys52, "Rick Yamada", "BBS/DOOR.SYS", ""},
      {"any DORINFOx.DEF named directly", "BBS/DORINFO7.DEF", kestrix::kDropDorinfo, "Rosa Delgado",
       "BBS/DORINFO7.DEF", ""},
      {"a directory is searched first", "BBS", kestrix::kDropSfdoorsDat, "Gail Hutchins", nullptr, "BBS"},
      {"a file of no known name: the search", "BBS/NOTES.TXT", kestrix::kDropChainTxt, "Paul Ortega", nullptr,
       ".\\"},
      {"nothing named: the search", "", kestrix::kDropChainTxt, "Paul Ortega", nullptr, ".\\"},
  };
  for (const auto& c : cases) {
    name_in_dropfile_dir(c.dropfile_dir);
    kestrix::run_drop_file_step();
    EXPECT_EQ(kx_control.dropfile_kind, c.kind) << c.name;
    EXPECT_STREQ(kx_control.caller_name, c.caller) << c.name;
    // Null in the table means that the path is not compared, as in the rows where a search finds
    // the file.
    if (c.found_file) {
      EXPECT_EQ(std::string(kestrix::found_drop_file), dir.path(c.found_file)) << c.name;
    }
    // The full path of BBS is known only at run time, so the table's "BBS" is swapped for it here.
    // The other values are compared as written: empty for a file named directly, and ".\\" for a
    // find in the current directory.
    const std::string expected_dir = std::string(c.found_dir) == "BBS" ? dir.path("BBS") : c.found_dir;
    EXPECT_EQ(std::string(kestrix::found_drop_dir), expected_dir) << c.name;
  }
}

TEST_F(DropFileStepTest, TheNodesOwnDorinfoFileIsReadBeforeDorinfo1) {
  copy_sample("DORINFO1.DEF/ra_remote_node1.DEF", "DORINFO1.DEF");
  copy_sample("DORINFO1.DEF/ra_local_node2_DORINFO2.DEF", "dorinfo2.def");
  // Replaces the 1 from SetUp. Both DORINFO files are present, and node 2 must pick dorinfo2.def
  // although its name is in lower case.
  kx_control.node_number = 2;
  kestrix::run_drop_file_step();
  EXPECT_EQ(kx_control.dropfile_kind, kestrix::kDropDorinfo);
  EXPECT_STREQ(kx_control.caller_name, "Erik Landstrom");
  EXPECT_EQ(kx_control.baud, 0u) << "node 2's file is the local one";
}

// Two namings exist from node 10 up. The node's own counts A as 10, so 11 is B and 12 is C. The
// other uses 0 for 10 and A for 11, so 12 is B and 36 is Z. The first is tried before the second,
// and DORINFO1.DEF comes last.
TEST_F(DropFileStepTest, NodesFromTenUpFindTheOtherDorinfoNamingWhenTheirOwnIsMissing) {
  static const struct {
    uint16_t node;
    std::vector<const char*> files;  // each holds its own name as the board name
    const char* read;
  } cases[] = {
      {10, {"DORINFO0.DEF"}, "DORINFO0.DEF"},
      {11, {"dorinfoa.def"}, "dorinfoa.def"},
      {12, {"DORINFOb.DEF"}, "DORINFOb.DEF"},
      {36, {"DORINFOz.DEF"}, "DORINFOz.DEF"},
      {10, {"DORINFOA.DEF", "DORINFO0.DEF"}, "DORINFOA.DEF"},  // its own name first
      {12, {"DORINFOC.DEF", "DORINFOb.DEF"}, "DORINFOC.DEF"},
      {11, {"DORINFO1.DEF"}, "DORINFO1.DEF"},  // neither: DORINFO1.DEF as before
  };
  for (const auto& c : cases) {
    files_test::TempDir here;
    ASSERT_EQ(host::files().change_directory(here.root().c_str()), host::kDosOk);
    for (const char* name : c.files) {
      // Twelve lines, the number a DORINFO file needs. The first is the board name, which here
      // repeats the file's own name.
      here.write(name, std::string(name) + "\r\nSYS\r\nOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nJANE\r\nCALLER\r\n"
                                           "Town\r\n1\r\n10\r\n60\r\n");
    }
    // Wipes the previous case's result; the node number has to be set after it.
    std::memset(&kx_control, 0, sizeof kx_control);
    kx_control.node_number = c.node;
    kestrix::run_drop_file_step();
    EXPECT_EQ(kx_control.dropfile_kind, kestrix::kDropDorinfo) << "node " << c.node;
    // The board name tells which file was really opened, which dropfile_kind cannot, being the
    // same for all of them.
    EXPECT_STREQ(kx_control.board_name, c.read) << "node " << c.node;
  }
  ASSERT_EQ(host::files().change_directory(dir.root().c_str()), host::kDosOk);
}

TEST_F(DropFileStepTest, OnlyFilesThatCarryARecordNumberSayTheyKnowIt) {
  static const struct {
    const char* sample;
    const char* name;
    uint8_t known;
  } cases[] = {
      {"DOOR.SYS/gap52_remote.SYS", "DOOR.SYS", 1},
      {"CHAIN.TXT/wwiv_remote.TXT", "CHAIN.TXT", 1},
      {"SFDOORS.DAT/spitfire_remote32.DAT", "SFDOORS.DAT", 1},
      {"DORINFO1.DEF/ra_remote_node1.DEF", "DORINFO1.DEF", 0},
      {"DOOR.SYS_short/short5_remote.SYS", "DOOR.SYS", 0},
  };
  for (const auto& c : cases) {
    files_test::TempDir here;
    ASSERT_EQ(host::files().change_directory(here.root().c_str()), host::kDosOk);
    // The sample is stored under the name the step searches for, since the samples' own names
    // differ from it.
    here.write(c.name, dropfile_test::read_file(dropfile_test::sample_path(c.sample)));
    std::memset(&kx_control, 0, sizeof kx_control);
    // Set after the memset on purpose. The two files without a record number must bring it back to
    // 0, which a field already at 0 could not show.
    kx_control.caller_record_known = 1;  // left from an earlier session
    kx_control.node_number = 1;
    kestrix::run_drop_file_step();
    EXPECT_EQ(kx_control.caller_record_known, c.known) << c.sample;
  }
  ASSERT_EQ(host::files().change_directory(dir.root().c_str()), host::kDosOk);
}

TEST_F(DropFileStepTest, ExitinfoIsReadWithTheDorinfo1BesideIt) {
  static const struct {
    const char* name;
    const char* dropfile_dir;  // "" = the search
    const char* place;         // where the files lie
  } cases[] = {
      {"found by the search", "", ""},
      {"named directly: its own directory", "RA/EXITINFO.BBS", "RA/"},
  };
  for (const auto& c : cases) {
    files_test::TempDir here;
    ASSERT_EQ(host::files().change_directory(here.root().c_str()), host::kDosOk);
    here.make_dir("RA");
    // The place is either empty, for the current directory, or "RA/". Both files go to the same
    // place, because the step reads DORINFO1.DEF from the directory where it found EXITINFO.BBS.
    here.write(std::string(c.place) + "EXITINFO.BBS",
               dropfile_test::read_file(dropfile_test::sample_path("EXITINFO.BBS/ra1_476.BBS")));
    here.write(std::string(c.place) + "DORINFO1.DEF",
               dropfile_test::read_file(dropfile_test::sample_path("DORINFO1.DEF/elebbs_style_avatar.DEF")));
    // An empty table entry clears the setting, so that the first case goes through the search.
    kx_copy_text(kx_control.dropfile_dir, *c.dropfile_dir ? here.path(c.dropfile_dir).c_str() : "",
                 sizeof kx_control.dropfile_dir);
    kestrix::run_drop_file_step();
    EXPECT_EQ(kx_control.dropfile_kind, kestrix::kDropExitinfo476) << c.name;
    EXPECT_EQ(kx_control.exitinfo_loaded, 1) << c.name;
    // DORINFO1.DEF's values replace those of the record.
    EXPECT_STREQ(kx_control.caller_name, "John Mcdonald") << c.name;
    EXPECT_EQ(kx_control.baud, 38400u) << c.name << ": the record says 2400";
    // What only the record has stays.
    EXPECT_STREQ(kx_control.caller_password, "SECRET") << c.name;
    EXPECT_STREQ(kx_control.logon_password, "SECRET") << c.name;
    kestrix::save_exitinfo_bbs();  // releases the record
  }
  ASSERT_EQ(host::files().change_directory(dir.root().c_str()), host::kDosOk);
}

TEST_F(DropFileStepTest, WhatFailsTheStep) {
  // Cut before its "47" line further down, this sample becomes the file of eleven lines, one short
  // of the twelve that are required.
  const std::string dorinfo = dropfile_test::read_file(dropfile_test::sample_path("DORINFO1.DEF/ra_remote_node1.DEF"));
  std::string thirty_line_door_sys = "COM1:\r\n";
  // Gives COM1: and 29 lines of "1", 30 in all. The node 65537 case skips 7 + 3 * 3 = 16 bytes,
  // the first four lines, puts four of its own in front and adds one at the end. That makes 31
  // lines, so it fails on the node number and not on its length.
  for (int line = 2; line <= 30; ++line) thirty_line_door_sys += "1\r\n";
  // Eleven good lines for two cases to spoil. One puts "telnet" in place of the leading 2; the
  // other cuts the last three bytes, "1\r\n", and appends node 99999.
  std::string door32 = "2\r\n-1\r\n38400\r\nBBS\r\n7\r\nJane Caller\r\njc\r\n20\r\n30\r\n1\r\n1\r\n";
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* reason;  // after "(drop) file: " and the file's path
  } cases[] = {
      {"no drop file anywhere", {}, "none found in the current directory ("},
      {"EXITINFO.BBS without its DORINFO1.DEF", {{"EXITINFO.BBS", std::string(476, '\0')}},
       "/EXITINFO.BBS is damaged or has no DORINFO1.DEF of 12 lines beside it."},
      {"EXITINFO.BBS with a DORINFO1.DEF of eleven lines",
       {{"EXITINFO.BBS", std::string(476, '\0')}, {"DORINFO1.DEF", dorinfo.substr(0, dorinfo.find("47\r\n"))}},
       "/EXITINFO.BBS is damaged or has no DORINFO1.DEF of 12 lines beside it."},
      {"EXITINFO.BBS of 451 bytes", {{"EXITINFO.BBS", std::string(451, '\0')}, {"DORINFO1.DEF", dorinfo}},
       "/EXITINFO.BBS is damaged"},
      {"DOOR.SYS of 30 lines", {{"DOOR.SYS", thirty_line_door_sys}},
       "/DOOR.SYS ends after line 30, before the lines its format needs."},
      {"CHAIN.TXT of two lines", {{"CHAIN.TXT", "1\r\nBOB\r\n"}},
       "/CHAIN.TXT ends after line 2, before the lines its format needs."},
      {"an empty DOOR.SYS", {{"DOOR.SYS", ""}}, "/DOOR.SYS cannot be read or is empty."},
      {"a damaged DOOR32.SYS beside a good DOOR.SYS",
       {{"DOOR32.SYS", "telnet" + door32.substr(1)},
        {"DOOR.SYS", dropfile_test::read_file(dropfile_test::sample_path("DOOR.SYS/gap52_remote.SYS"))}},
       "/DOOR32.SYS: line 1 is not what its format allows there."},
      {"DOOR.SYS node 65537",
       {{"DOOR.SYS", "COM1:\r\n38400\r\n8\r\n65537\r\n" + thirty_line_door_sys.substr(7 + 3 * 3) + "1\r\n"}},
       "/DOOR.SYS: line 4 gives node 65537, and the door keeps nodes 1 to 65535."},
      {"DOOR32.SYS node 99999", {{"DOOR32.SYS", door32.substr(0, door32.size() - 3) + "99999\r\n"}},
       "/DOOR32.SYS: line 11 gives node 99999, and the door keeps nodes 1 to 65535."},
  };
  // Any value but -1 would do, as step_exit_code() uses that for a step that returned. It is set
  // once, since nothing in the loop clears kx_control.
  kx_control.critical_errorlevel = 7;
  for (const auto& c : cases) {
    files_test::TempDir here;
    ASSERT_EQ(host::files().change_directory(here.root().c_str()), host::kDosOk);
    for (const auto& [name, bytes] : c.files) here.write(name, bytes);
    // A damaged file ends the step even with a good one beside it, as the DOOR32.SYS case shows.
    // Node 65537 must be refused before it is narrowed: cut to 16 bits it would pass as node 1.
    EXPECT_EQ(step_exit_code(), 7) << c.name;
    EXPECT_THAT(stderr_text, testing::StartsWith("Critical Error [Kestrix]: Unable to read door information (drop) file: "))
        << c.name;
    EXPECT_THAT(stderr_text, testing::HasSubstr(c.reason)) << c.name;
    EXPECT_EQ(kx_control.dropfile_kind, kestrix::kDropNone) << c.name;
  }
  ASSERT_EQ(host::files().change_directory(dir.root().c_str()), host::kDosOk);
}

TEST_F(DropFileStepTest, TheHookMaySendTheSessionLocalOrFillItIn) {
  static const struct {
    const char* name;
    // Called when no usable drop file was read. What it leaves in force_local or dropfile_kind
    // decides whether the step goes on or ends with the fatal error.
    kx_hook_fn hook;
    bool ends;
    uint8_t kind;
  } cases[] = {
      {"a hook that does nothing: the fatal error", [] { ++hook_calls; }, true, kestrix::kDropNone},
      {"a hook that asks for a local session",
       [] {
         ++hook_calls;
         kx_control.force_local = 1;
       },
       false, kestrix::kDropNone},
      {"a hook that fills the caller in itself",
       [] {
         ++hook_calls;
         kx_control.dropfile_kind = kestrix::kDropCustom;
       },
       false, kestrix::kDropCustom},
  };
  // Nothing is rolled back: a CHAIN.TXT that breaks off keeps its first lines.
  dir.write("CHAIN.TXT", "5\r\nSPARROW\r\nJANE DOE\r\n");
  for (const auto& c : cases) {
    hook_calls = 0;
    // Cleared by hand, because the hook of the case before may have set it and nothing else in the
    // loop resets kx_control.
    kx_control.force_local = 0;
    kx_control.no_dropfile_hook = c.hook;
    kx_control.caller_minutes_left = 0;
    // This test sets no error level, so any code other than -1 counts as an end of the process.
    EXPECT_EQ(step_exit_code() != -1, c.ends) << c.name;
    // Exactly one call, whether the step goes on afterwards or ends with the fatal error.
    EXPECT_EQ(hook_calls, 1) << c.name;
    EXPECT_EQ(kx_control.dropfile_kind, c.kind) << c.name;
    // The name comes from the third and last line of the broken CHAIN.TXT, stored before the file
    // ran out and turned from capitals into mixed case.
    EXPECT_STREQ(kx_control.caller_name, "Jane Doe") << c.name;
    // The 60 minutes belong to a local session. In the other cases the file breaks off before it
    // gives a time, so the 0 set above stays.
    EXPECT_EQ(kx_control.caller_minutes_left, kx_control.force_local ? 60 : 0) << c.name;
  }
}

// The configured system name wins over the board name from the drop file, and the fixed text
// Unknown Location is used when both are missing.
TEST_F(DropFileStepTest, ALocalSessionTakesItsCityFromTheSystemName) {
  static const struct {
    const char* name;
    const char* configured;  // null: not given
    const char* board;
    const char* city;
  } cases[] = {
      {"the configured system name", "Harbour Lights BBS", "Drop File Board", "Harbour Lights BBS"},
      {"cut to the city's room", "A System Name Of Forty Characters Long!", "", "A System Name Of Forty Ch"},
      {"else the board name", nullptr, "Drop File Board", "Drop File Board"},
      {"else a stand-in", nullptr, "", "Unknown Location"},
  };
  for (const auto& c : cases) {
    // Drops the system name given in an earlier case, which would otherwise still win where the
    // table says null.
    kestrix::reset_config_state();
    if (c.configured) {
      // The flag and the text are set together; a null row leaves both as reset_config_state()
      // left them.
      kestrix::config_deferred.system_name_given = true;
      kx_copy_text(kestrix::config_deferred.system_name, c.configured, sizeof kestrix::config_deferred.system_name);
    }
    kx_copy_text(kx_control.board_name, c.board, sizeof kx_control.board_name);
    // Baud rate and kind are set as a remote drop file would leave them, so the checks below show
    // that a local session really puts them back to 0 and to none.
    kx_control.baud = 2400;
    kx_control.dropfile_kind = kestrix::kDropDoorSys;
    kestrix::start_local_session();
    // The city keeps 25 characters: the 39 of the long system name end after "Forty Ch".
    EXPECT_STREQ(kx_control.caller_city, c.city) << c.name;
    EXPECT_EQ(kx_control.dropfile_kind, kestrix::kDropNone) << c.name;
    EXPECT_EQ(kx_control.baud, 0u) << c.name;
    EXPECT_EQ(kx_control.caller_ansi, 1) << c.name;
    EXPECT_EQ(kx_control.caller_minutes_left, 60) << c.name;
  }
}

}  // namespace
