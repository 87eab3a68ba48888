// The README's recipes for the BBSes known from their documentation alone
// (Mystic, Maximus NG, Magicka): drop files built in the shape that
// documentation gives (names, case, line ends, COM strings, rates, the files
// written together), in the directories the BBS uses, the command line the
// recipe gives, and the caller on the line that BBS uses (a pty as standard
// I/O, or a socket passed as an inherited descriptor). Each recipe is run
// with a caller let in and one denied, checked against the user file and
// against the drop file's own fields. Beside them, what any BBS's drop file
// may do: a DORINFO beside DOOR.SYS, unlimited time, a record above 65535,
// and the denial screen's wait.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bbs_fixture.h"
#include "bbs_launch.h"

namespace e2e {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

struct Caller {
  const char* name;
  uint32_t record;  // in the example board's user file, counted from 0
  const char* phone;
  const char* birth_date;
  const char* alias;
};

// From the example board's user file.
const Caller kJane = {"Jane Caller", 1, "612-555-0147", "07-14-88", "Janey"};
const Caller kRay = {"Ray Dialer", 2, "900-555-0199", "03-03-91", "Dialer"};
// Known only to the drop file.
const Caller kNora = {"Nora Newcomer", 9, "651-555-0123", "05-05-95", "nora"};
const Caller kPat = {"Pat Prankster", 9, "976-555-0100", "06-06-66", "prank"};
const Caller kSpam = {"Spam King", 4, "320-555-0188", "11-11-79", "spammer"};

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// DOOR.SYS of 52 lines after the example board's, for this caller.
std::vector<std::string> door_sys(const Caller& c, const std::string& com, const std::string& rate, int minutes) {
  BbsDirectory example;
  std::vector<std::string> lines = example.lines("DOOR.SYS");
  lines.resize(52);
  lines[0] = com;
  lines[1] = rate;
  lines[3] = "1";
  lines[4] = rate;
  lines[9] = upper(c.name);
  lines[11] = c.phone;
  lines[12] = c.phone;
  lines[18] = std::to_string(minutes);
  lines[25] = std::to_string(c.record);
  lines[31] = c.birth_date;
  lines[35] = upper(c.alias);
  return lines;
}

std::vector<std::string> door32_sys(const Caller& c, int comm_type, const std::string& handle,
                                    const std::string& rate, const std::string& software, int node) {
  return {std::to_string(comm_type), handle, rate, software, std::to_string(c.record + 1), c.name, c.alias,
          "20", "60", "1", std::to_string(node)};
}

std::vector<std::string> dorinfo(const Caller& c, const std::string& com, const std::string& rate) {
  const std::string name = upper(c.name);
  const size_t blank = name.find(' ');
  return {"The Example Board", "ERIK", "LANDSTROM", com, rate + " BAUD,N,8,1", "0",
          name.substr(0, blank), name.substr(blank + 1), "MINNEAPOLIS, MN", "1", "20", "60"};
}

std::vector<std::string> chain_txt(const Caller& c) {
  return {std::to_string(c.record), c.alias, c.name, "", "34", "M", "0", "05/19/95", "80", "25", "20", "0", "0",
          "1", "1", "    3600.00", "", "", "", "38400", "1", "The Example Board", "Erik Landstrom", "0", "0",
          "0", "0", "0", "0", "8N1"};
}

// One run's expected outcome.
struct Scenario {
  const char* name;
  bool drop_file_fields;  // CALLERDATA DROPFILE, and no user file at all
  const Caller* caller;
  int errorlevel;
  const char* shown;     // a piece of what the caller must receive
  const char* log_text;  // the line before the closing one
};

// A BBS's layout: a door directory (the configuration, user file, lists and
// art), the BBS's own directories, and where the door is started from.
struct Layout {
  BbsDirectory door;  // a copy of the example board, less its drop file
  TempDir bbs;        // the BBS's tree: node directories and its own files
  Layout() { door.remove("DOOR.SYS"); }
  std::string in_bbs(const std::string& relative) const { return bbs.file(relative); }
  void make(const std::string& relative) const { mkdir(bbs.file(relative).c_str(), 0755); }
};

struct Recipe {
  const char* bbs;
  // Writes the BBS's drop files for the caller and returns how the BBS
  // starts the door.
  std::function<BbsLaunch(const Layout&, const Caller&)> prepare;
  bool carries_phones;  // the file Tarnwell reads has phone numbers
};

std::string config_of(const Layout& l) { return l.door.file("TARNWELL.CFG"); }

const Recipe kRecipes[] = {
    {"Mystic",
     [](const Layout& l, const Caller& c) {
       l.make("temp1");
       l.bbs.write("temp1/DOOR.SYS", dos_lines(door_sys(c, "COM1:", "38400", 60)));
       l.bbs.write("temp1/CHAIN.TXT", dos_lines(chain_txt(c)));
       l.bbs.write("temp1/DORINFO1.DEF", dos_lines(dorinfo(c, "COM1", "38400")));
       // Mystic's socket handle on Unix is "1", its own standard output.
       l.bbs.write("temp1/DOOR32.SYS", dos_lines(door32_sys(c, 2, "1", "38400", "Mystic 1.12 A48", 1)));
       return BbsLaunch{l.in_bbs("temp1"),
                        {"{tarnwell}", "-d", l.in_bbs("temp1/"), "-n", "1", "--line", "stdio", config_of(l)},
                        {},
                        CallerLine::kStdioPty};
     },
     false},
    {"Maximus NG",
     [](const Layout& l, const Caller& c) {
       l.make("tmp");
       l.make("tmp/node0a");  // node 10, in hex
       l.bbs.write("tmp/node0a/Dorinfo1.Def", dos_lines(dorinfo(c, "COM1", "38400")));
       l.bbs.write("tmp/node0a/Door.Sys", dos_lines(door_sys(c, "COM1:", "38400", 60)));
       l.bbs.write("tmp/node0a/Chain.Txt", dos_lines(chain_txt(c)));
       l.bbs.write("tmp/node0a/door32.sys",
                   dos_lines(door32_sys(c, 2, std::to_string(kSocketFd), "38400", "Maximus 3.04", 10)));
       // xtern_door32: run through /bin/sh -c, the socket kept open.
       return BbsLaunch{l.bbs.path(),
                        {"/bin/sh", "-c",
                         "exec {tarnwell} -d " + l.in_bbs("tmp/node0a") + " -n 10 " + config_of(l)},
                        {},
                        CallerLine::kInheritedSocket};
     },
     false},
    {"Magicka",
     [](const Layout& l, const Caller& c) {
       l.make("node1");
       l.bbs.write("node1/door.sys", dos_lines(door_sys(c, "COM1:", "38400", 60)));
       l.bbs.write("node1/dorinfo1.def", dos_lines(dorinfo(c, "COM1", "38400")));
       l.bbs.write("node1/door32.sys", dos_lines(door32_sys(c, 2, std::to_string(kSocketFd), "38400", "Magicka", 1)));
       // Magicka passes the node and the socket, nothing else: the recipe's
       // two-line script turns them into options.
       l.bbs.write("tarnwell.sh", "#!/bin/sh\nexec " + tarnwell_path() + " -n \"$1\" -s \"$2\" -d " +
                                      l.in_bbs("node") + "\"$1\" " + config_of(l) + "\n");
       return BbsLaunch{l.bbs.path(),
                        {"/bin/sh", l.in_bbs("tarnwell.sh"), "1", std::to_string(kSocketFd)},
                        {},
                        CallerLine::kInheritedSocket};
     },
     false},
};

std::vector<Scenario> scenarios_for(const Recipe& recipe) {
  std::vector<Scenario> all = {
      {"user file, let in", false, &kJane, 0, "Checking Jane Caller's Status.....Ok!", "User checks out fine!"},
      {"user file, denied", false, &kRay, 2, "Calls from this number are refused.",
       "**** User denied access due to phone number ****"},
      {"drop-file fields, let in", true, &kNora, 0, "Checking Nora Newcomer's Status.....Ok!",
       "User checks out fine!"},
  };
  if (recipe.carries_phones) {
    all.push_back({"drop-file fields, denied by phone", true, &kPat, 2, "Calls from this number are refused.",
                   "**** User denied access due to phone number ****"});
  } else {
    all.push_back({"drop-file fields, denied by name", true, &kSpam, 4, "This user name may not log on here.",
                   "**** User denied access due to user name ****"});
  }
  return all;
}

TEST(DocumentedRecipes, EachBbsLetsInAndDeniesByUserFileAndByDropFileFields) {
  for (const Recipe& recipe : kRecipes) {
    for (const Scenario& s : scenarios_for(recipe)) {
      SCOPED_TRACE(std::string(recipe.bbs) + ": " + s.name);
      Layout layout;
      std::string config = layout.door.read("TARNWELL.CFG");
      config.replace(config.find("TARNWELL.LOG"), 12, layout.door.file("TARNWELL.LOG"));
      if (s.drop_file_fields) {
        config += "CALLERDATA DROPFILE\r\n";
        layout.door.remove("SFUSERS.DAT");  // no DOS user file at all
      }
      layout.door.write("TARNWELL.CFG", config);
      const BbsRun run = launch_as_bbs(recipe.prepare(layout, *s.caller));
      EXPECT_EQ(run.exit_code, s.errorlevel) << run.standard_error;
      EXPECT_THAT(run.received, HasSubstr(s.shown)) << run.standard_error;
      const std::vector<std::string> log = layout.door.log_texts();
      ASSERT_GE(log.size(), 2u) << run.standard_error;
      EXPECT_EQ(log[log.size() - 2], s.log_text);
      EXPECT_EQ(log.back(), "Exiting door with errorlevel " + std::to_string(s.errorlevel));
      EXPECT_THAT(run.standard_error, Not(HasSubstr("Critical Error")));
    }
  }
}

// The line is said in the log only: a BBS may send the door's standard
// error on to the caller, who must see neither the note nor any stray byte.
TEST(DocumentedRecipes, TheLineTakenIsSaidInTheLogAloneAndATelnetSocketSpeaksTelnet) {
  static const struct {
    const char* bbs;
    const char* said;  // in the log
    bool telnet;
  } cases[] = {
      {"Mystic", "Caller's line COM1: stdio (named by the command line)", false},
      {"Magicka", "Caller's line COM1: fd:7,telnet (named by the command line)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bbs);
    const Recipe* recipe = nullptr;
    for (const Recipe& r : kRecipes)
      if (std::string(r.bbs) == c.bbs) recipe = &r;
    ASSERT_NE(recipe, nullptr);
    Layout layout;
    std::string config = layout.door.read("TARNWELL.CFG");
    config.replace(config.find("TARNWELL.LOG"), 12, layout.door.file("TARNWELL.LOG"));
    layout.door.write("TARNWELL.CFG", config);
    const BbsRun run = launch_as_bbs(recipe->prepare(layout, kJane));
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_THAT(layout.door.read("TARNWELL.LOG"), HasSubstr(c.said));
    EXPECT_EQ(run.standard_error, "");
    EXPECT_EQ(run.received.find("Kestrix"), std::string::npos) << run.received;
    // Telnet sends a bare CR as CR NUL; a plain line carries no NUL at all.
    if (!c.telnet) {
      EXPECT_EQ(run.received.find('\0'), std::string::npos) << "no NUL byte reaches the caller";
    }
    EXPECT_EQ(run.telnet_seen, c.telnet);
  }
}

TEST(BbsDropFiles, ADorinfoBesideDoorSysScreensTheRightCallerByName) {
  // The wrong-caller case: DORINFO1.DEF wins the search and carries no
  // record number; the caller is found by name, never as record 0.
  static const struct {
    const Caller* caller;
    int errorlevel;
    const char* log_line;
  } cases[] = {
      {&kRay, 2, "The drop file gives no record number: Ray Dialer is user record 2"},
      {&kSpam, 4, "The drop file gives no record number: Spam King is user record 4"},
      {&kNora, 0, "No user record has the name Nora Newcomer: only the name list is checked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caller->name);
    BbsDirectory bbs;
    bbs.write("DOOR.SYS", dos_lines(door_sys(*c.caller, "COM0:", "0", 60)));
    bbs.write("DORINFO1.DEF", dos_lines(dorinfo(*c.caller, "COM0", "0")));
    const DoorRun run = bbs.run();
    EXPECT_EQ(run.exit_code, c.errorlevel) << run.output;
    EXPECT_THAT(bbs.log_texts(), Contains(c.log_line));
  }
}

TEST(BbsDropFiles, UnlimitedTimeIsNoTimeUpAndComesBackWhole) {
  for (const char* minutes : {"65535", "99999"}) {
    SCOPED_TRACE(minutes);
    BbsDirectory bbs;
    bbs.set_line("DOOR.SYS", 19, minutes);
    bbs.set_line("DOOR.SYS", 26, "1");
    const DoorRun run = bbs.run();
    EXPECT_EQ(run.exit_code, 0) << "not \"time limit expired\": " << run.output;
    EXPECT_EQ(bbs.lines("DOOR.SYS").at(18), "32767");
    EXPECT_EQ(bbs.lines("DOOR.SYS").at(17), "1966020");
  }
}

TEST(BbsDropFiles, ARecordAbove65535ReadsAndComesBackWhole) {
  BbsDirectory bbs;
  bbs.set_line("DOOR.SYS", 26, "99999");
  const DoorRun run = bbs.run();
  EXPECT_EQ(run.exit_code, 0) << run.output;  // past the user file's end: empty fields, no list matches
  EXPECT_EQ(bbs.lines("DOOR.SYS").at(25), "99999") << "not 34463";
}

TEST(BbsDropFiles, TheDenialScreenWaitsForAKeyOrItsSeconds) {
  BbsDirectory bbs;
  bbs.set_caller_record(2);
  bbs.write("TARNWELL.CFG", bbs.read("TARNWELL.CFG") + "DENIALWAIT 2\r\n");
  const auto started = std::chrono::steady_clock::now();
  const DoorRun run = bbs.run();
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(run.exit_code, 2) << run.output;
  EXPECT_GE(waited, std::chrono::milliseconds(1500)) << "the screen stayed up";
  EXPECT_LT(waited, std::chrono::seconds(30));
}

TEST(BbsDropFiles, ACallersKeyEndsTheDenialWaitAtOnce) {
  Layout layout;
  std::string config = layout.door.read("TARNWELL.CFG");
  config.replace(config.find("TARNWELL.LOG"), 12, layout.door.file("TARNWELL.LOG"));
  layout.door.write("TARNWELL.CFG", config + "DENIALWAIT 30\r\n");
  BbsLaunch launch = kRecipes[0].prepare(layout, kRay);  // Mystic, standard I/O
  launch.when_seen = "Calls from this number are refused.";
  launch.keys = " ";
  const auto started = std::chrono::steady_clock::now();
  const BbsRun run = launch_as_bbs(launch);
  EXPECT_EQ(run.exit_code, 2) << run.standard_error;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(25)) << "the key ended the wait";
}

}  // namespace
}  // namespace e2e
