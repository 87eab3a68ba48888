// What the door does when the machine lets it down, with the faults
// injected by the wrappers of host/fake/faulty.h: a drop file that cannot
// be written back, a log on a disk that fills, a caller's line that fails
// in the middle of a send.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "door/base/base.h"
#include "door/base/library_state.h"
#include "files_test_support.h"
#include "host/fake/faulty.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

namespace {

using harness::Driver;
using host::fake::FaultyFiles;
using host::fake::FaultyLine;

constexpr int kWriteFault = 29;  // DOS "write fault"

// A local caller from a DOOR.SYS of the data set (COM0: is local, and the
// file is written back at the end), with the log beside it.
files_test::TempDir* bbs = nullptr;
void preset_from_bbs() {
  kx_control.force_local = 0;
  std::snprintf(kx_control.dropfile_dir, sizeof kx_control.dropfile_dir, "%s", bbs->root().c_str());
  std::snprintf(kx_control.log_file_name, sizeof kx_control.log_file_name, "%s", bbs->path("DOOR.LOG").c_str());
}

std::string data_file(const std::string& relative) {
  std::ifstream in(std::string(KESTRIX_TEST_DATA) + "/" + relative, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

class FailurePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    bbs = &dir_;
    dir_.write("DOOR.SYS", data_file("dropfiles/DOOR.SYS/ra_local_52.SYS"));
  }
  void TearDown() override { bbs = nullptr; }

  files_test::TempDir dir_;
};

// Whatever stops the new contents (a refused write, a disk that fills at
// once or half-way), the BBS finds its old file, byte for byte, and no
// half-written file beside it.
TEST_F(FailurePaths, AWriteBackThatCannotBeWrittenLeavesTheOldDropFileWhole) {
  static const struct {
    const char* name;
    int failing_write;  // 0: none
    size_t disk_room;   // SIZE_MAX: no limit
  } cases[] = {
      {"the write refused", 1, SIZE_MAX},
      {"the disk already full", 0, 0},
      {"the disk fills half-way", 0, 200},
  };
  const std::string old_file = dir_.read("DOOR.SYS");
  for (const auto& c : cases) {
    dir_.write("DOOR.SYS", old_file);
    harness::LocalSession session(preset_from_bbs);
    kx_control.return_on_close = 1;  // session end comes back to the test
    ASSERT_EQ(kx_control.dropfile_kind, kestrix::kDropDoorSys52) << c.name;
    ASSERT_TRUE(kx_log_start()) << c.name;
    kx_control.caller_minutes_left = 7;  // a change the write-back would carry
    FaultyFiles faulty(host::files(), "DOOR.SY");
    if (c.failing_write > 0) faulty.fail_write(c.failing_write, kWriteFault);
    if (c.disk_room != SIZE_MAX) faulty.disk_full(c.disk_room);
    {
      host::Services mine;
      mine.files = &faulty;
      host::fake::ScopedServices installed(mine);
      kx_close_session(0, 0);
    }
    EXPECT_GT(faulty.writes_refused, 0) << c.name << ": the fault was met";
    EXPECT_EQ(dir_.read("DOOR.SYS"), old_file) << c.name;
    EXPECT_FALSE(dir_.exists("DOOR.SY~")) << c.name;
    const std::string log = dir_.read("DOOR.LOG");
    EXPECT_NE(log.find("not written back: the disk is full or refused it; the old one is left as it was"),
              std::string::npos)
        << c.name << ": the log says so\n"
        << log;
    EXPECT_NE(log.find("Exiting door with errorlevel 0"), std::string::npos) << c.name;
  }
}

// The log is the sysop's record, not the caller's session: once the disk
// is full the door goes on, later lines are simply lost, and the session
// ends with the errorlevel the door chose, its drop file written back.
TEST_F(FailurePaths, ALogThatFillsTheDiskDoesNotEndTheSession) {
  harness::LocalSession session(preset_from_bbs);
  kx_control.return_on_close = 1;
  FaultyFiles faulty(host::files(), "DOOR.LOG");
  faulty.disk_full(300);  // the header and a few lines
  host::Services mine;
  mine.files = &faulty;
  host::fake::ScopedServices installed(mine);
  ASSERT_TRUE(kx_log_start());
  for (int line = 0; line < 50; ++line) kx_log_line("a line about the caller that the full disk will not take");
  kx_write_text("still here");
  kx_poll();
  EXPECT_GT(faulty.writes_refused, 0) << "the disk filled";
  EXPECT_EQ(kestrix::session_started, 1) << "the session goes on";
  kx_control.caller_minutes_left = 7;
  kx_close_session(3, 0);
  EXPECT_EQ(kestrix::session_started, 0);
  EXPECT_EQ(kestrix::exit_reason, kestrix::kExitNone) << "ended by the door, not by the kernel";
  EXPECT_NE(dir_.read("DOOR.SYS"), data_file("dropfiles/DOOR.SYS/ra_local_52.SYS"))
      << "the drop file was still written back";
  const std::string log = dir_.read("DOOR.LOG");
  EXPECT_EQ(log.size(), 300u) << "the log holds what fitted";
}

// The connection drops while a long screen is on its way: the door does not
// hang on the bytes it can no longer send, and by the time it waits for the
// caller's answer the session has ended as carrier lost (errorlevel 1), on
// both drivers.
class LineFailingMidSend : public ::testing::TestWithParam<Driver> {};

TEST_P(LineFailingMidSend, EndsAsCarrierLost) {
  FaultyLine* faulty = nullptr;
  harness::RemoteSession session(GetParam(), nullptr, [&faulty](host::fake::FakeLine& line) {
    auto made = std::make_unique<FaultyLine>(line, 300, FaultyLine::After::kVanish);
    faulty = made.get();
    return made;
  });
  session.idle.give_up_at_ms = session.fake.clock.now_ms() + 120 * 1000;
  const std::string text(8000, 'x');
  int exit_code = -1;
  try {
    for (int block = 0; block < 8; ++block) kx_write_text(text.substr(block * 1000, 1000).c_str());
    kx_read_key(1);  // the door waits for the caller's answer
  } catch (const host::fake::ExitCalled& exit) {
    exit_code = exit.code;
  }
  ASSERT_NE(faulty, nullptr);
  EXPECT_TRUE(faulty->failed()) << "the line failed mid-send";
  EXPECT_EQ(faulty->taken, 300u);
  EXPECT_EQ(exit_code, 1) << "carrier lost";
  EXPECT_EQ(kestrix::exit_reason, kestrix::kExitCarrierLost);
}

INSTANTIATE_TEST_SUITE_P(BothDrivers, LineFailingMidSend, ::testing::Values(Driver::kFossil, Driver::kUart),
                         [](const auto& info) { return std::string(harness::driver_name(info.param)); });

}  // namespace
