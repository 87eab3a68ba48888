// The log file: the bytes on disk (header, time columns, CR LF), the closing
// line chosen by how the session ended, the hooks, and what happens when
// the log is switched off or cannot be opened.
#include "door/session/log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config_test_fixture.h"
#include "door/base/library_state.h"
#include "kestrix/kestrix.h"

namespace {

using namespace kestrix;

// Runs the session log against a temporary directory and a fake clock, and compares the bytes on
// disk with expected strings. Set-up fills kx_control with the file, program and caller names and
// sets the time to 9:05:03, so that most tests can build their expectation from the same header
// and entering line. Log state shows through log_event_hook and log_close_hook, which are set when
// a log opens and null again once it stops. Tear-down goes through the close hook too, before the
// base fixture is torn down.
class Log : public config_test::LibraryFixture {
 protected:
  void SetUp() override {
    LibraryFixture::SetUp();
    std::strcpy(kx_control.log_file_name, "DOOR.LOG");
    std::strcpy(kx_control.program_name, "Tarnwell v1.00");
    std::strcpy(kx_control.caller_name, "John Doe");
    at(9, 5, 3);
  }
  void TearDown() override {
    close_quietly();
    LibraryFixture::TearDown();
  }

  // Monday 9 July 2001 at the time given.
  void at(int hour, int minute, int second) { fake.clock.set_local({2001, 7, 9, hour, minute, second, 0}); }
  // The log as it stands on disk.
  std::string log() const { return temp.read("DOOR.LOG"); }
  // Closes the log without leaving a closing line in the way of the next case.
  void close_quietly() {
    // The hook is null unless a log is open, so this is harmless before the first start. Closing
    // must come before the next start, because a start while the log is open writes no header. The
    // closing line it writes goes away with the file.
    if (log_close_hook != nullptr) log_close_hook(0);
    ::remove(temp.path("DOOR.LOG").c_str());
  }

  // The leading CR LF leaves a blank line between sessions when the log is appended to an older
  // one.
  static constexpr char kHeader[] = "\r\n----------  Mon 09 Jul 01, Tarnwell v1.00\r\n";
  // The hour is padded with a space to two columns, so 9 gives two spaces after the mark where 14
  // gives one.
  static constexpr char kEntering[] = ">  9:05:03  John Doe entering door\r\n";
};

TEST_F(Log, StartWritesTheHeaderAndTheEnteringLineAndSetsTheHooks) {
  ASSERT_TRUE(kx_log_start());
  EXPECT_EQ(log(), std::string(kHeader) + kEntering);
  EXPECT_EQ(log_event_hook, &kx_log_event);
  EXPECT_EQ(log_close_hook, &kx_log_stop);

  EXPECT_TRUE(kx_log_start()) << "a second start while open";
  EXPECT_EQ(log(), std::string(kHeader) + kEntering) << "writes no second header";
}

TEST_F(Log, HeaderShowsTheDateAndTwoDigitYear) {
  // The last row shows that an empty program name still leaves the comma and the space after the
  // date.
  static const struct {
    host::LocalTime when;
    const char* program;
    const char* header;
  } cases[] = {
      {{2001, 7, 9, 9, 0, 0, 0}, "Tarnwell v1.00", "\r\n----------  Mon 09 Jul 01, Tarnwell v1.00\r\n"},
      {{1994, 12, 25, 9, 0, 0, 0}, "Tarnwell v1.00", "\r\n----------  Sun 25 Dec 94, Tarnwell v1.00\r\n"},
      {{2024, 1, 6, 9, 0, 0, 0}, "", "\r\n----------  Sat 06 Jan 24, \r\n"},
  };
  for (const auto& c : cases) {
    // A header is written only when the log opens, so each case needs the previous log closed and
    // its file gone.
    close_quietly();
    fake.clock.set_local(c.when);
    std::strcpy(kx_control.program_name, c.program);
    ASSERT_TRUE(kx_log_start());
    // Only the header is compared: these cases run at 9:00:00, so the entering line after it
    // differs from kEntering.
    EXPECT_EQ(log().substr(0, std::strlen(c.header)), c.header) << c.header;
  }
}

TEST_F(Log, HoursTakeTwoColumnsAndTextIsWrittenUnchanged) {
  // The row with percent signs guards against the text being used as a format string, where %s or
  // %n would read or write through arguments that were not passed.
  static const struct {
    int hour, minute, second;
    const char* text;
    const char* line;
  } cases[] = {
      {9, 5, 3, "User checks out fine!", ">  9:05:03  User checks out fine!\r\n"},
      {14, 5, 3, "User checks out fine!", "> 14:05:03  User checks out fine!\r\n"},
      {0, 0, 0, "midnight", ">  0:00:00  midnight\r\n"},
      {23, 59, 59, "late", "> 23:59:59  late\r\n"},
      {10, 0, 7, "100% sure, %s %d %n", "> 10:00:07  100% sure, %s %d %n\r\n"},
      {12, 0, 0, "", "> 12:00:00  \r\n"},
  };
  ASSERT_TRUE(kx_log_start());
  for (const auto& c : cases) {
    // The log stays open through the loop, so the size before each call separates the new line
    // from everything written earlier.
    const size_t before = log().size();
    at(c.hour, c.minute, c.second);
    ASSERT_TRUE(kx_log_line(c.text));
    EXPECT_EQ(log().substr(before), c.line) << c.text;
  }
}

TEST_F(Log, LongTextsAreWrittenWhole) {
  const std::string text(600, 't');
  // No start is needed: a line written to a closed log opens it first, which is why the header and
  // entering line come before the text.
  ASSERT_TRUE(kx_log_line(text.c_str()));
  EXPECT_EQ(log(), std::string(kHeader) + kEntering + ">  9:05:03  " + text + "\r\n");
}

TEST_F(Log, FirstLineOpensTheLogLazilyAndAppendsToAnOldOne) {
  temp.write("DOOR.LOG", "old session\r\n");
  ASSERT_TRUE(kx_log_line("User checks out fine!"));
  EXPECT_EQ(log(), std::string("old session\r\n") + kHeader + kEntering + ">  9:05:03  User checks out fine!\r\n");
}

TEST_F(Log, ClosingLineFollowsHowTheSessionEnded) {
  // The exit hook flag outranks the reason: a sysop hangup with the flag set gives plain "Exiting
  // door". Otherwise the reasons named here have their own text, which leaves out the errorlevel,
  // while kExitNone and the unlisted reason 6 fall back to the text that shows it, such as 200.
  static const struct {
    uint8_t exit_reason;
    uint8_t from_exit_hook;
    uint8_t errorlevel;
    const char* line;
  } cases[] = {
      {kExitNone, 0, 0, "Exiting door with errorlevel 0"},
      {kExitNone, 0, 4, "Exiting door with errorlevel 4"},
      {kExitCarrierLost, 0, 1, "Carrier lost, exiting door"},
      {kExitSysopHangup, 0, 2, "System operator terminating call, exiting door"},
      {kExitTimeUp, 0, 3, "User's time limit expired, exiting door"},
      {kExitInactivity, 0, 4, "User keyboard inactivity time limit exceeded, exiting door"},
      {kExitDropToBbs, 0, 5, "System operator returning user to BBS, exiting door"},
      {6, 0, 200, "Exiting door with errorlevel 200"},
      {kExitSysopHangup, 1, 6, "Exiting door"},
      {kExitNone, 1, 6, "Exiting door"},
  };
  for (const auto& c : cases) {
    // After the first case the log has already been stopped, so this only deletes the file, which
    // the whole-file comparison below depends on.
    close_quietly();
    exit_reason = c.exit_reason;
    closing_from_exit_hook = c.from_exit_hook;
    ASSERT_TRUE(kx_log_start());
    kx_log_stop(c.errorlevel);
    EXPECT_EQ(log(), std::string(kHeader) + kEntering + ">  9:05:03  " + c.line + "\r\n") << c.line;
    EXPECT_EQ(log_event_hook, nullptr) << c.line;
    EXPECT_EQ(log_close_hook, nullptr) << c.line;
  }
}

TEST_F(Log, StopWithoutAnOpenLogWritesNothing) {
  // Stopping must not open the log the way writing a line does. The last stop below shows that a
  // closed session gets no second closing line either.
  kx_log_stop(0);
  EXPECT_FALSE(temp.exists("DOOR.LOG"));
  ASSERT_TRUE(kx_log_start());
  kx_log_stop(0);
  const std::string closed = log();
  kx_log_stop(0);
  EXPECT_EQ(log(), closed);
}

TEST_F(Log, EventsWriteTheirTexts) {
  ASSERT_TRUE(kx_log_start());
  // Indexes outside the event texts, below as well as above, return false and write nothing. Event
  // 8 is left out because it writes two lines and has its own test.
  static const struct {
    int index;
    bool result;
    const char* written;
  } cases[] = {
      {6, true, ">  9:05:03  Invoking operating system shell\r\n"},
      {7, true, ">  9:05:03  Returning from operating system shell\r\n"},
      {9, true, ">  9:05:03  Entering sysop chat mode\r\n"},
      {10, true, ">  9:05:03  Terminating sysop chat mode\r\n"},
      {11, true, ">  9:05:03  %s entering door\r\n"},  // the text itself, not formatted
      {12, false, ""},
      {13, false, ""},
      {-1, false, ""},
  };
  for (const auto& c : cases) {
    const size_t before = log().size();
    EXPECT_EQ(kx_log_event(c.index), c.result) << c.index;
    EXPECT_EQ(log().substr(before), c.written) << c.index;
  }
}

TEST_F(Log, PageEventAddsTheChatReasonCutTo67Characters) {
  ASSERT_TRUE(kx_log_start());
  // The limit of 67 counts the 17 characters of "Reason for chat: " but not the time columns. That
  // leaves 50 for the reason, so of these 60 characters the ten b's are dropped.
  const std::string reason = std::string(50, 'a') + std::string(10, 'b');
  std::strcpy(kx_control.chat_reason, reason.c_str());
  const size_t before = log().size();
  ASSERT_TRUE(kx_log_event(8));
  const std::string second = "Reason for chat: " + std::string(50, 'a');
  ASSERT_EQ(second.size(), 67u);
  EXPECT_EQ(log().substr(before),
            ">  9:05:03  User paging system operator\r\n>  9:05:03  " + second + "\r\n");

  std::strcpy(kx_control.chat_reason, "100% urgent");
  const size_t again = log().size();
  ASSERT_TRUE(kx_log_event(8));
  EXPECT_EQ(log().substr(again),
            ">  9:05:03  User paging system operator\r\n>  9:05:03  Reason for chat: 100% urgent\r\n");
}

TEST_F(Log, ApplicationTextsReplaceTheDefaults) {
  // Replacement texts keep their placeholders: 11 is the entering line and receives the caller's
  // name, 5 is the closing line and receives the errorlevel.
  kx_control.log_texts[11] = "Caller %s arrived";
  kx_control.log_texts[5] = "Bye (%d)";
  ASSERT_TRUE(kx_log_start());
  kx_log_stop(3);
  EXPECT_EQ(log(), std::string(kHeader) + ">  9:05:03  Caller John Doe arrived\r\n>  9:05:03  Bye (3)\r\n");
}

TEST_F(Log, DisabledLogReportsSuccessAndCreatesNoFile) {
  // A disabled log returns true, so callers can tell it from one that failed to open. The hooks
  // stay null because nothing was opened.
  kx_control.log_disabled = 1;
  EXPECT_TRUE(kx_log_start());
  EXPECT_TRUE(kx_log_line("anything"));
  EXPECT_TRUE(kx_log_event(6));
  kx_log_stop(0);
  EXPECT_FALSE(temp.exists("DOOR.LOG"));
  EXPECT_EQ(log_event_hook, nullptr);
  EXPECT_EQ(log_close_hook, nullptr);
}

TEST_F(Log, DisableLoggingInTheConfigurationCreatesNoFile) {
  temp.write("door.cfg", "DisableLogging\n");
  kx_control.config_file_name = "door.cfg";
  kx_read_config();
  EXPECT_TRUE(kx_log_start());
  EXPECT_TRUE(kx_log_line("User checks out fine!"));
  EXPECT_FALSE(temp.exists("DOOR.LOG"));
}

TEST_F(Log, UnopenableLogFailsAndEachLineTriesAgain) {
  // The DOS path separator is accepted and ends up as LOGS/DOOR.LOG on disk. The open fails at
  // first because the directory does not exist.
  std::strcpy(kx_control.log_file_name, "LOGS\\DOOR.LOG");
  EXPECT_FALSE(kx_log_start());
  EXPECT_FALSE(kx_log_line("first"));
  EXPECT_EQ(log_event_hook, nullptr);
  EXPECT_EQ(log_close_hook, nullptr);

  temp.make_dir("LOGS");
  // The earlier failure is not remembered, so this line opens the log and writes the header and
  // entering line before itself. The text "first" is lost, not kept for later.
  EXPECT_TRUE(kx_log_line("second"));
  EXPECT_EQ(temp.read("LOGS/DOOR.LOG"), std::string(kHeader) + kEntering + ">  9:05:03  second\r\n");
  kx_log_stop(0);
}

}  // namespace
