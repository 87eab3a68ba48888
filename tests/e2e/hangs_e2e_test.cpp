// Nothing hangs the door: a list or user file that is not a regular file
// (a directory, a FIFO nobody writes, /dev/zero) fails at once as a missing
// one does, only a real lock is waited out, and a scan of a huge list still
// sees the caller hang up.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bbs_fixture.h"
#include "remote_caller.h"

namespace e2e {
namespace {

using ::testing::Contains;
using ::testing::Not;

// Well inside the 30 seconds a lock is waited out: a door that retried or
// blocked is killed and fails the case.
constexpr int kNoWaitSeconds = 20;

enum class Kind { kDirectory, kFifo, kZeroDevice };

std::string make(const BbsDirectory& bbs, Kind kind) {
  switch (kind) {
    case Kind::kDirectory:
      std::filesystem::create_directory(bbs.file("ADIR"));
      return bbs.file("ADIR");
    case Kind::kFifo:
      mkfifo(bbs.file("AFIFO").c_str(), 0600);
      return bbs.file("AFIFO");
    case Kind::kZeroDevice:
      return "/dev/zero";
  }
  return "";
}

TEST(NoHangs, ListsAndTheUserFileThatAreNotRegularFilesFailAtOnce) {
  static const struct {
    const char* name;
    int config_line;  // of TARNWELL.CFG
    const char* key;
    Kind kind;
    int errorlevel;   // a list that cannot be opened lets the caller pass
  } cases[] = {
      {"phone list a directory", 9, "PHONENUMBERS", Kind::kDirectory, 0},
      {"phone list a FIFO", 9, "PHONENUMBERS", Kind::kFifo, 0},
      {"phone list /dev/zero", 9, "PHONENUMBERS", Kind::kZeroDevice, 0},
      {"name list a FIFO", 11, "USERNAMES", Kind::kFifo, 0},
      {"user file a directory", 8, "SFUSERDAT", Kind::kDirectory, 1},
      {"user file a FIFO", 8, "SFUSERDAT", Kind::kFifo, 1},
      {"user file /dev/zero", 8, "SFUSERDAT", Kind::kZeroDevice, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDirectory bbs;
    bbs.set_line("TARNWELL.CFG", c.config_line, std::string(c.key) + " " + make(bbs, c.kind));
    const DoorRun run = bbs.run({}, kNoWaitSeconds);
    EXPECT_EQ(run.exit_code, c.errorlevel) << run.output;
  }
}

// A list of 64 GB (sparse: NUL bytes, no line ends, so every 256 bytes are
// a piece of their own) would take minutes to scan; the caller hangs up
// at its start and the door must see it.
TEST(NoHangs, AScanOfAHugeListSeesTheCallerHangUp) {
  BbsDirectory bbs;
  bbs.set_remote_port(1);
  const std::string list = bbs.file("HUGE.TXT");
  { std::ofstream(list.c_str()); }
  ASSERT_EQ(truncate(list.c_str(), int64_t{64} << 30), 0);
  bbs.set_line("TARNWELL.CFG", 9, "PHONENUMBERS " + list);

  RemoteCaller caller;
  ASSERT_TRUE(caller.ready());
  caller.start_door(bbs.path(), {bbs.dump_env()});
  ASSERT_TRUE(caller.wait_for("Status.....", 10000));
  caller.hang_up();
  EXPECT_EQ(caller.wait_exit(kNoWaitSeconds * 1000), 1);
  const std::vector<std::string> log = bbs.log_texts();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Carrier lost, exiting door");
  EXPECT_THAT(log, Not(Contains(std::string("User checks out fine!"))));
}

}  // namespace
}  // namespace e2e
