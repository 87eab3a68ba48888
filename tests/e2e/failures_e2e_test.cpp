// Failures a sysop must see: start-up errors the door cannot get past go to
// standard error and the log, never to standard output (the caller's line
// on a door started with its standard streams), and end with Tarnwell's
// "could not check" errorlevel, so a denied caller is never let in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "bbs_fixture.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kCritical = "Critical Error [Kestrix]: ";

void caller_on_com1(BbsDirectory& bbs) { bbs.set_remote_port(1); }

// A COM port whose serial device this machine lacks (the door reports an
// unmapped port the same way whether its device is missing or shows no
// carrier; which of the two a machine's ttyS0 does is its own affair).
int port_without_device() {
  int port = 8;
  while (std::filesystem::exists("/dev/ttyS" + std::to_string(port - 1))) ++port;
  return port;
}

struct StartFailure {
  const char* name;
  std::function<void(BbsDirectory&)> damage;
  std::vector<std::string> environment;
  const char* error;  // after "Critical Error [Kestrix]: "
};

const StartFailure kStartFailures[] = {
    {"no drop file", [](BbsDirectory& bbs) { bbs.remove("DOOR.SYS"); }, {},
     "Unable to read door information (drop) file: none found in the current directory"},
    {"a DOOR.SYS cut to three lines", [](BbsDirectory& bbs) { bbs.write("DOOR.SYS", dos_lines({"COM0:", "0", "8"})); },
     {}, "/DOOR.SYS ends after line 3, before the lines its format needs."},
    {"a mistyped line", caller_on_com1,
     {"KESTRIX_COM1=unix:/nonexistent/relay"}, "Unable to open serial port COM1: "},
};

TEST(StartFailures, AnUnmappedComPortWithoutACallerNamesTheFix) {
  const int port = port_without_device();
  const std::string com = "COM" + std::to_string(port);
  BbsDirectory bbs;
  bbs.set_remote_port(port);
  const DoorRun run = bbs.run();
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_THAT(run.standard_output, IsEmpty());
  EXPECT_THAT(run.standard_error, HasSubstr(kCritical + "Unable to open serial port " + com));
  EXPECT_THAT(run.standard_error, HasSubstr(com + " is not mapped: set KESTRIX_" + com +
                                            "=stdio for a BBS that gives the door its standard streams"));
}

TEST(StartFailures, GoToStandardErrorAndTheLogWithErrorlevelOne) {
  for (const StartFailure& c : kStartFailures) {
    SCOPED_TRACE(c.name);
    BbsDirectory bbs;
    c.damage(bbs);
    const DoorRun run = bbs.run(c.environment);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_THAT(run.standard_output, IsEmpty()) << "nothing reaches a caller on standard output";
    EXPECT_THAT(run.standard_error, HasSubstr(kCritical));
    EXPECT_THAT(run.standard_error, HasSubstr(c.error));
    const std::vector<std::string> log = bbs.log_texts();
    ASSERT_EQ(log.size(), 1u) << bbs.read("TARNWELL.LOG");
    EXPECT_THAT(log[0], HasSubstr(kCritical));
    EXPECT_THAT(log[0], HasSubstr(c.error));
  }
}

// A path cut to its field would name another place (a log under a made-up
// name, another node's drop file): the start is refused instead, and said.
TEST(StartFailures, PathsTooLongForTheirFieldsAreRefusedAndSaid) {
  static const struct {
    const char* key;
    const char* said;
  } cases[] = {
      {"BBSDir", "BBSDIR is longer than its 59 characters"},
      {"LogFileName", "LOGFILENAME is longer than its 79 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    BbsDirectory bbs;
    bbs.add_line("TARNWELL.CFG", std::string(c.key) + " " + bbs.path() + "/" + std::string(120, 'n'));
    const DoorRun run = bbs.run();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.standard_error, HasSubstr(kCritical + c.said));
    EXPECT_THAT(run.standard_output, IsEmpty());
    EXPECT_FALSE(bbs.exists("TARNWELL.LOG")) << "nothing is logged under a cut name";
    EXPECT_EQ(bbs.lines("DOOR.SYS")[0], "COM0:") << "the drop file is left alone";
  }
}

TEST(StartFailures, TheConfigurationChoosesAnotherCriticalErrorlevel) {
  BbsDirectory bbs;
  bbs.remove("DOOR.SYS");
  bbs.add_line("TARNWELL.CFG", "CriticalErrorlevel 9");
  EXPECT_EQ(bbs.run().exit_code, 9);
}

TEST(StartFailures, MissingConfigurationFileIsSaidOnStandardError) {
  BbsDirectory bbs;
  bbs.remove("TARNWELL.CFG");
  const DoorRun run = bbs.run();
  EXPECT_EQ(run.exit_code, 1) << "the user file is not configured either";
  EXPECT_THAT(run.standard_error, HasSubstr("configuration file TARNWELL.CFG not found"));
  EXPECT_THAT(run.standard_output, IsEmpty());
  EXPECT_FALSE(bbs.exists("TARNWELL.LOG")) << "no configuration named this log";
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A start-up error that names what the BBS gave (a path holding ESC) is
// still one clean line: standard error may be the caller's terminal.
TEST(StartFailures, AreCleanLinesWhateverTheyName) {
  BbsDirectory bbs;
  const DoorRun run = run_door(bbs.path(), {"-d", "gone\x1b[2J\x07", "TARNWELL.CFG"}, {bbs.dump_env()});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_THAT(run.standard_error, HasSubstr("Critical Error [Kestrix]: "));
  EXPECT_THAT(run.standard_error, HasSubstr("gone?[2J?"));
  EXPECT_EQ(run.standard_error.find('\x1b'), std::string::npos) << run.standard_error;
  EXPECT_EQ(run.standard_error.find('\x07'), std::string::npos) << run.standard_error;
}

}  // namespace
}  // namespace e2e
