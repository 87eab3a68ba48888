// How a BBS starts the door: the command line's answers (help, version, the
// usage line on a mistake) and its options beating the configuration file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <kestrix/version.h>

#include "bbs_fixture.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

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

}  // namespace
}  // namespace e2e
