// How a BBS starts the door: the command line's answers (help, version, the
// usage line on a mistake), its options beating the configuration file, and
// mistakes in a door entry refused before anyone is screened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <kestrix/version.h>

#include "bbs_fixture.h"
#include "bbs_launch.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

TEST(Launch, HelpAndVersionGoToStandardOutputWithExitCodeZero) {
  static const struct {
    const char* option;
    const char* shown;
  } cases[] = {
      {"--help", "Usage: tarnwell [options] [CONFIG]"},
      {"-h", "--dropfile PATH"},
      {"--version", "Tarnwell v1.00 (Kestrix " KX_VERSION_STRING ")\n"},
      {"-V", "Tarnwell v1.00 (Kestrix " KX_VERSION_STRING ")\n"},
  };
  for (const auto& c : cases) {
    BbsDirectory bbs;
    const DoorRun run = run_door(bbs.path(), {c.option});
    EXPECT_EQ(run.exit_code, 0) << c.option;
    EXPECT_THAT(run.output, HasSubstr(c.shown)) << c.option;
    EXPECT_FALSE(bbs.exists("TARNWELL.LOG")) << c.option << ": no session was started";
  }
}

TEST(Launch, AMistakeIsAStartUpErrorWithTheUsageLineNeverAFileName) {
  static const std::vector<std::string> cases[] = {
      {"1", "5"},  // node and socket, as a BBS passes them positionally
      {"--bogus", "TARNWELL.CFG"},
      {"-n"},
  };
  for (const auto& args : cases) {
    BbsDirectory bbs;
    const DoorRun run = run_door(bbs.path(), args);
    EXPECT_THAT(run.output, HasSubstr("Critical Error [Kestrix]: ")) << args[0];
    EXPECT_THAT(run.output, HasSubstr("Usage: tarnwell [options] [CONFIG]")) << args[0];
    EXPECT_FALSE(bbs.exists("TARNWELL.LOG")) << args[0] << ": the door never ran";
  }
}

TEST(Launch, TheDropFileOptionBeatsTheConfiguredDirectory) {
  BbsDirectory bbs;
  // The configuration points at an empty directory; the option at the drop file.
  bbs.write("TARNWELL.CFG", bbs.read("TARNWELL.CFG") + "BBSDir /nonexistent/node9\r\n");
  TempDir node;
  node.write("DOOR.SYS", bbs.read("DOOR.SYS"));
  bbs.remove("DOOR.SYS");
  const DoorRun run = run_door(bbs.path(), {"-d", node.path(), "TARNWELL.CFG"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(bbs.log_texts(), ::testing::Contains("User checks out fine!"));
  EXPECT_THAT(run.output, Not(HasSubstr("Critical Error")));
}

TEST(Launch, TheNodeOptionBeatsTaskAndTheConfiguration) {
  BbsDirectory bbs;
  bbs.write("TARNWELL.CFG", bbs.read("TARNWELL.CFG") + "Node 4\r\n");
  // Node 12's own DORINFO name: only the node from the option finds it.
  bbs.remove("DOOR.SYS");
  bbs.write("DORINFOC.DEF", dos_lines({"The Example Board", "ERIK", "LANDSTROM", "COM0", "0 BAUD,N,8,1", "0",
                                       "JANE", "CALLER", "Minneapolis, MN", "1", "255", "60"}));
  const DoorRun run = run_door(bbs.path(), {"--node", "12", "TARNWELL.CFG"}, {"TASK=3"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, Not(HasSubstr("Critical Error")));
}

// Launch mistakes stop the door before it screens anyone, with a start-up
// error that says what to put right; an earlier caller's DOOR.SYS in the
// current directory is never read instead.
TEST(Launch, MistakesInTheDoorEntryAreStartUpErrorsThatNameTheFix) {
  static const struct {
    const char* name;
    std::vector<std::string> arguments;  // {dir}: the node directory
    std::vector<std::string> environment;
    std::vector<std::pair<std::string, std::string>> node_files;  // written in the node directory
    const char* said;
  } cases[] = {
      {"-d naming a file that is not there", {"-d", "{dir}/DOOR.SYS"}, {}, {},
       "-d names {dir}/DOOR.SYS, which does not exist: give the drop file the BBS writes for this call"},
      {"-d naming a directory that is not there", {"-d", "{dir}/node7/"}, {}, {}, "-d names {dir}/node7/, which does not exist"},
      {"-d naming a file of no drop-file name", {"-d", "{dir}/drop.txt"}, {}, {{"drop.txt", "COM1:\r\n"}},
       "-d names {dir}/drop.txt, which is no drop file the door reads"},
      {"-d naming a BBSDEV.DRP that breaks its format", {"-d", "{dir}/BBSDEV.DRP"}, {}, {{"BBSDEV.DRP", "9.9\r\n"}},
       "Unable to read door information (drop) file: {dir}/BBSDEV.DRP breaks the BBSDEV.DRP format."},
      {"a damaged DOOR32.SYS beside a good DOOR.SYS", {"-d", "{dir}"}, {},
       {{"DOOR32.SYS", "telnet\r\n-1\r\n"}, {"DOOR.SYS", "from the example"}},
       "Unable to read door information (drop) file: {dir}/DOOR32.SYS: line 1 is not what its format allows there."},
      {"DOOR.SYS node 65537", {"-d", "{dir}"}, {}, {{"DOOR.SYS", "node 65537"}},
       "{dir}/DOOR.SYS: line 4 gives node 65537, and the door keeps nodes 1 to 65535."},
      {"TASK of 99999", {"-d", "{dir}"}, {"TASK=99999"}, {{"DOOR.SYS", "from the example"}},
       "TASK gives node 99999, and the door keeps nodes 1 to 65535."},
      {"LocalMode with a caller's line", {"--line", "stdio"}, {}, {{"config", "LocalMode"}},
       "The configuration asks for a local session (LocalMode), but the command line names the caller's line stdio"},
      {"the configuration's Node 70000", {"-d", "{dir}"}, {}, {{"DOOR.SYS", "from the example"}, {"config", "Node 70000"}},
       "Node in the configuration (or its custom drop file) gives node 70000, and the door keeps nodes 1 to 65535."},
      {"-d naming a directory without a drop file", {"-d", "{dir}"}, {}, {},
       "Unable to read door information (drop) file: none found in {dir}."},
      {"no drop file anywhere", {}, {"RA={dir}"}, {{"stale", ""}},
       "Unable to read door information (drop) file: none found in the current directory ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDirectory bbs;  // its DOOR.SYS is an earlier caller's, left in the current directory
    TempDir node;
    const auto place = [&](std::string text) {
      for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, node.path());
      return text;
    };
    for (const auto& [name, bytes] : c.node_files) {
      if (name == "stale") {
        bbs.remove("DOOR.SYS");
        continue;
      }
      if (name == "config") {
        bbs.add_line("TARNWELL.CFG", bytes);
        continue;
      }
      std::string content = bytes;
      if (bytes == "from the example") content = bbs.read("DOOR.SYS");
      if (bytes == "node 65537") {
        content = bbs.read("DOOR.SYS");
        const size_t line4 = content.find("\r\n", content.find("\r\n", content.find("\r\n") + 2) + 2) + 2;
        content.replace(line4, content.find("\r\n", line4) - line4, "65537");
      }
      node.write(name, content);
    }
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) arguments.push_back(place(argument));
    arguments.push_back("TARNWELL.CFG");
    std::vector<std::string> environment;
    for (const std::string& entry : c.environment) environment.push_back(place(entry));
    const DoorRun run = run_door(bbs.path(), arguments, environment);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_THAT(run.standard_error, StartsWith("Critical Error [Kestrix]: ")) << run.output;
    EXPECT_THAT(run.standard_error, HasSubstr(place(c.said))) << run.output;
    EXPECT_THAT(run.standard_error, Not(HasSubstr("Kestrix: "))) << "one clean line";
    EXPECT_THAT(bbs.log_texts(), Not(::testing::Contains("User checks out fine!"))) << "nobody was screened";
  }
}

// -s for a caller who is on the pty as standard I/O: refused, and the
// caller's terminal gets no telnet negotiation and no byte at all.
TEST(Launch, ASocketOptionOnADescriptorThatIsNoSocketIsRefused) {
  BbsDirectory bbs;
  BbsLaunch launch;
  launch.directory = bbs.path();
  launch.program = {"{tarnwell}", "-s", "1", "TARNWELL.CFG"};
  launch.line = CallerLine::kStdioPty;
  const BbsRun run = launch_as_bbs(launch);
  EXPECT_EQ(run.exit_code, 1) << run.standard_error;
  EXPECT_THAT(run.standard_error, HasSubstr("Critical Error [Kestrix]: -s 1 is no socket: descriptor 1 is a terminal. "
                                            "Give -s the socket the BBS passes on, or --line stdio"));
  EXPECT_FALSE(run.telnet_seen);
  EXPECT_EQ(run.received, "");
  EXPECT_THAT(bbs.log_texts(), Not(::testing::Contains("User checks out fine!")));
}

}  // namespace
}  // namespace e2e
