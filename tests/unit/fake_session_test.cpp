// The shared way to start the library: a local and a remote session run the
// real session start on the fake host, and going leaves nothing behind.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "door/base/base.h"
#include "door/base/library_state.h"
#include "door/com/port_internal.h"
#include "door/scrn/scrn.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

namespace {

using harness::Driver;

// Rows count from 1 and take 160 bytes, a glyph and an attribute for each of 80 columns. Row 24
// starts at byte 3680, and the step of 2 skips the attributes.
std::string screen_row(int row) {
  std::string text;
  for (int column = 0; column < 80; ++column) text += static_cast<char>(phys_buffer[(row - 1) * 160 + column * 2]);
  return text;
}

TEST(FakeSession, ALocalSessionIsStartedBySessionStartItself) {
  {
    // The function given here runs before the session starts, which is why the status line already
    // shows the name.
    harness::LocalSession session([] { std::strcpy(kx_control.caller_name, "Ann Local"); });
    EXPECT_EQ(kestrix::session_started, 1);
    EXPECT_EQ(kx_control.baud, 0u) << "local: nothing goes to a port";
    EXPECT_EQ(kx_control.caller_minutes_left, 60);
    EXPECT_EQ(kx_control.dropfile_kind, kestrix::kDropNone);
    EXPECT_NE(kx_control.active_status_drawer, nullptr);
    EXPECT_NE(screen_row(24).find("Ann Local"), std::string::npos) << "the status line names the caller";
    EXPECT_EQ(session.fake.process.exit_list.size(), 1u) << "the exit hook is registered";
    kx_write_text("hello");
    EXPECT_EQ(screen_row(1).substr(0, 5), "hello");
  }
  // The block above has closed, so the session object is gone and these checks see what its
  // destructor left in the library's globals.
  EXPECT_EQ(kestrix::session_started, 0) << "the session is forgotten";
  EXPECT_EQ(kx_control.caller_name[0], '\0');
  EXPECT_EQ(kestrix::exit_hook_pending, 1);
}

// The 5 set in each run would show up as a wrong starting time in the next session; the one after
// the loop checks for the default of 60.
TEST(FakeSession, TwoSessionsInARowStartTheSame) {
  for (int run = 0; run < 2; ++run) {
    harness::LocalSession session;
    kx_control.caller_minutes_left = 5;  // what one test changes the next never sees
    EXPECT_EQ(kestrix::session_started, 1) << "run " << run;
    EXPECT_EQ(session.fake.process.exit_list.size(), 1u) << "run " << run;
  }
  harness::LocalSession again;
  EXPECT_EQ(kx_control.caller_minutes_left, 60);
}

// Held before start-up, the parts under test find the session marked
// started and nothing of its second phase done; a reader's call back then
// finishes the start as a door's reader does. With no start, nothing is.
TEST(FakeSession, AHeldStartStopsWhereTheConfigurationReaderIsCalled) {
  harness::HeldStart held;
  EXPECT_EQ(kestrix::session_started, 1);
  EXPECT_EQ(kestrix::configuration_done, 0) << "the second phase has not run";
  EXPECT_EQ(kx_control.active_status_drawer, nullptr) << "no status line";
  EXPECT_EQ(kx_control.config_reader, nullptr) << "the harness's reader is gone";
  EXPECT_NE(kx_control.colour_words[4][0], '\0') << "the tables are filled";

  kx_control.force_local = 1;
  kestrix::config_recall = 1;  // as a reader calls back
  kx_open_session();
  kestrix::config_recall = 0;
  EXPECT_EQ(kestrix::configuration_done, 1);
  EXPECT_NE(kx_control.active_status_drawer, nullptr);

  held.restart(harness::Start::kNone);
  EXPECT_EQ(kestrix::session_started, 0);
  EXPECT_EQ(kx_control.colour_words[4][0], '\0');
}

class RemoteFakeSession : public ::testing::TestWithParam<Driver> {};

TEST_P(RemoteFakeSession, TheCallerGetsWhatTheDoorWrites) {
  harness::RemoteSession session(GetParam());
  EXPECT_EQ(kx_control.baud, harness::RemoteSession::kBaud);
  EXPECT_EQ(kx_control.port_driver, GetParam() == Driver::kFossil ? kestrix::kDriverFossil : kestrix::kDriverUart);
  session.line.feed("y");
  kx_write_text("Hello, caller");
  EXPECT_NE(session.caller_got().find("Hello, caller"), std::string::npos);
  EXPECT_EQ(kx_read_key(1), 'y');

  // Started again, the session has a fresh line and drivers.
  session.line.feed("n");
  session.restart();
  EXPECT_EQ(kestrix::session_started, 1);
  EXPECT_EQ(session.line.written.find("Hello, caller"), std::string::npos);
  EXPECT_EQ(session.line.input_left(), 0u) << "the old line's bytes are gone";
  EXPECT_EQ(session.idle.give_up_at_ms, INT64_MAX);
  kx_write_text("Again");
  EXPECT_NE(session.caller_got().find("Again"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothDrivers, RemoteFakeSession, ::testing::Values(Driver::kFossil, Driver::kUart),
                         [](const auto& info) { return std::string(harness::driver_name(info.param)); });

}  // namespace
