// Tarnwell tried through kestrix-run: a caller let in and one denied, on
// each kind of line the pocket BBS offers and as each BBS preset starts a
// door, with the errorlevel and the drop file as the door left it in the
// report.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pocket_bbs.h"

namespace pocket {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// The door's board: the example's deny lists and art, callers' fields
// taken from the drop file, no probe of a terminal that nobody answers.
class TarnwellBoard : public Scratch {
 public:
  TarnwellBoard() {
    for (const char* name : {"NAMES.TXT", "PHONES.TXT", "BIRTHDAY.TXT", "NAME.ANS", "NUMBER.ANS", "ALL.ASC"}) {
      write(name, read_from(example_bbs_dir() + "/" + name));
    }
    // The log beside the configuration, where the sysop of a real board
    // keeps it: the node directory goes at the end of each trial.
    write("TARNWELL.CFG",
          "LogFileName " + file("TARNWELL.LOG") + "\r\nCallerCharset CP437\r\nCALLERDATA DROPFILE\r\n"
          "PHONENUMBERS PHONES.TXT\r\nBIRTHDAYS BIRTHDAY.TXT\r\nUSERNAMES NAMES.TXT\r\n");
  }
  // The log of the last session, which the next one starts afresh.
  std::string take_log() const {
    const std::string log = read("TARNWELL.LOG");
    write("TARNWELL.LOG", "");
    return log;
  }

 private:
  static std::string read_from(const std::string& path) {
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
    std::fclose(file);
    return bytes;
  }
};

struct Caller {
  const char* label;
  std::vector<std::string> options;
  int errorlevel;
  const char* screen;  // what the caller is shown at the end
};

const Caller kCallers[] = {
    {"let in", {"--name", "Nora Newcomer", "--phone", "651-555-0123"}, 0, "Ok!"},
    {"denied by name", {"--name", "Spam King"}, 4, "This user name may not log on here."},
    {"denied by phone", {"--name", "Pat Prankster", "--phone", "976-555-0100"}, 2, ""},
};

struct LineKind {
  std::vector<std::string> options;
  const char* line_note;  // how the door says it took the line, a regular expression
};

const LineKind kLines[] = {
    {{"--io", "stdio"}, "COM1: stdio \\(named by the environment\\)"},
    {{"--io", "socket"}, "COM1: fd:3,telnet \\(named by the environment\\)"},
    {{"--io", "socket", "--no-telnet"}, "COM1: fd:3 \\(named by the environment\\)"},
    {{"--io", "tcp"}, "COM1: connect:127\\.0\\.0\\.1:[0-9]+ \\(named by the environment\\)"},
    {{"--io", "tcp", "--telnet"}, "COM1: connect:127\\.0\\.0\\.1:[0-9]+,telnet \\(named by the environment\\)"},
};

TEST(TarnwellThroughKestrixRun, EachCallerOnEachKindOfLineWithTheDropFileItWroteBack) {
  TarnwellBoard board;
  for (const LineKind& line : kLines) {
    for (const Caller& caller : kCallers) {
      SCOPED_TRACE(line.options.back() + ", " + caller.label);
      std::vector<std::string> arguments = line.options;
      arguments.insert(arguments.end(), {"--dropfile", "door.sys"});
      arguments.insert(arguments.end(), caller.options.begin(), caller.options.end());
      arguments.insert(arguments.end(), {"--", tarnwell_path(), "TARNWELL.CFG"});
      const Trial run = pocket::run_trial(board.path(), arguments);
      EXPECT_EQ(run.exit_code, caller.errorlevel) << run.report;
      EXPECT_THAT(run.screen, HasSubstr("Status....."));
      EXPECT_THAT(run.screen, HasSubstr(caller.screen));
      EXPECT_THAT(run.report, HasSubstr("the door ended with errorlevel " + std::to_string(caller.errorlevel)));
      EXPECT_THAT(board.take_log(), ContainsRegex(line.line_note));
      // DOOR.SYS comes back rewritten (the name as the door keeps it), and
      // the temporary node directory is gone.
      EXPECT_THAT(run.report, HasSubstr("DOOR.SYS: changed by the door\n  10 - "));
      EXPECT_THAT(run.report, HasSubstr("(now removed)"));
      // Telnet's negotiation is the pocket BBS's business, never the screen's.
      EXPECT_THAT(run.screen, Not(HasSubstr("\xff")));
    }
  }
}

// The README's recipes, run as each BBS runs a door: its drop files, its
// kind of line, its placeholders.
struct Recipe {
  const char* label;
  std::vector<std::string> options;
  std::vector<std::string> door;  // after the door's path; "TARNWELL.CFG" last
  const char* dropfile;           // as the report names it
};

const Recipe kRecipes[] = {
    {"Synchronet, standard I/O", {"--bbs", "synchronet"}, {"-d", "%f", "-n", "%#", "--line", "stdio"}, "DOOR.SYS"},
    {"Synchronet, socket", {"--bbs", "synchronet", "--io", "socket"}, {"-d", "%f", "-n", "%#", "-s", "%H", "--no-telnet"},
     "DOOR32.SYS"},
    {"ENiGMA, stdio", {"--bbs", "enigma"}, {"-d", "{dropFilePath}", "-n", "{node}", "--line", "stdio"}, "DOOR.SYS"},
    {"ENiGMA, socket", {"--bbs", "enigma", "--io", "tcp"},
     {"-d", "{dropFilePath}", "-n", "{node}", "--line", "connect:127.0.0.1:{srvPort}"}, "DOOR.SYS"},
    {"WWIV", {"--bbs", "wwiv"}, {"-d", "%R", "-n", "%N", "--line", "stdio"}, "door.sys"},
    {"Mystic", {"--bbs", "mystic"}, {"-d", "%P", "-n", "%N", "--line", "stdio"}, "DOOR32.SYS"},
    {"Maximus, door32", {"--bbs", "maximus"}, {"-d", "{dropFileDir}", "-n", "{node}"}, "door32.sys"},
};

TEST(TarnwellThroughKestrixRun, TheRecipesOfEachBbsLetInAndDeny) {
  TarnwellBoard board;
  for (const Recipe& recipe : kRecipes) {
    for (const Caller& caller : {kCallers[0], kCallers[1]}) {
      SCOPED_TRACE(std::string(recipe.label) + ", " + caller.label);
      std::vector<std::string> arguments = recipe.options;
      arguments.insert(arguments.end(), caller.options.begin(), caller.options.end());
      arguments.push_back("--");
      arguments.push_back(tarnwell_path());
      arguments.insert(arguments.end(), recipe.door.begin(), recipe.door.end());
      arguments.push_back("TARNWELL.CFG");
      const Trial run = pocket::run_trial(board.path(), arguments);
      EXPECT_EQ(run.exit_code, caller.errorlevel) << run.report;
      EXPECT_THAT(run.screen, HasSubstr(caller.screen));
      EXPECT_THAT(run.report, HasSubstr(std::string(recipe.dropfile) + ": "));
    }
  }
}

// Magicka passes the node and the socket as the door's only arguments; the
// README's two-line script turns them into Tarnwell's options.
TEST(TarnwellThroughKestrixRun, MagickasNodeAndSocketReachTheDoorAsArguments) {
  TarnwellBoard board;
  board.write("tarnwell.sh", "#!/bin/sh\nexec " + tarnwell_path() + " -n \"$1\" -s \"$2\" -d \"$PWD\" " +
                                 board.file("TARNWELL.CFG") + "\n");
  chmod(board.file("tarnwell.sh").c_str(), 0755);
  const Trial run = pocket::run_trial(board.path(), {"--bbs", "magicka", "--name", "Spam King", "--", "./tarnwell.sh"});
  EXPECT_EQ(run.exit_code, 4) << run.report;
  EXPECT_THAT(board.take_log(), HasSubstr("Caller's line COM1: fd:3,telnet (named by the command line)"));
}

}  // namespace
}  // namespace pocket
