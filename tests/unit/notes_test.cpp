// Where the door's notes go: the log for a door a BBS started (whose
// standard error the BBS may show the caller), the log and standard error
// for a door tried in a terminal, and standard error for a problem only
// when the log cannot hold it.
#include <gtest/gtest.h>

#include "host/notes.h"
#include "note_recorder.h"

namespace {

class Notes : public ::testing::Test {
 protected:
  void SetUp() override { host::reset_notes(); notes_test::recorded_notes().clear(); }
  void TearDown() override { host::reset_notes(); }
  static void open_log() { host::set_note_log(notes_test::record_note); }
  static const std::vector<std::string>& logged() { return notes_test::recorded_notes(); }
};

TEST_F(Notes, GoWhereTheirAudienceAllows) {
  static const struct {
    const char* name;
    host::NoteAudience audience;
    bool problem;
    bool log_unavailable;
    bool logged;
    const char* on_standard_error;
  } cases[] = {
      {"a BBS's note", host::NoteAudience::kBbs, false, false, true, ""},
      {"a BBS's problem", host::NoteAudience::kBbs, true, false, true, ""},
      {"a BBS's note without a log", host::NoteAudience::kBbs, false, true, false, ""},
      {"a BBS's problem without a log", host::NoteAudience::kBbs, true, true, false, "Kestrix: the text\n"},
      {"a terminal's note", host::NoteAudience::kTerminal, false, false, true, "Kestrix: the text\n"},
      {"a terminal's problem without a log", host::NoteAudience::kTerminal, true, true, false,
       "Kestrix: the text\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host::reset_notes();
    notes_test::recorded_notes().clear();
    host::set_note_audience(c.audience);
    if (c.log_unavailable) host::note_log_unavailable();
    else open_log();
    ::testing::internal::CaptureStderr();
    if (c.problem) host::problem("the text");
    else host::note("the text");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.on_standard_error);
    EXPECT_EQ(logged().size(), c.logged ? 1u : 0u);
  }
}

// Before the session knows who started it and before its log is open,
// notes wait, in order, and each goes out once.
TEST_F(Notes, SaidEarlyGoOutOnceTheSessionKnows) {
  host::note("first");
  host::problem("second");
  ::testing::internal::CaptureStderr();
  host::set_note_audience(host::NoteAudience::kBbs);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a BBS may show it to the caller";
  open_log();
  EXPECT_EQ(logged(), (std::vector<std::string>{"first", "second"}));
  host::set_note_log(nullptr);
  open_log();
  EXPECT_EQ(logged(), (std::vector<std::string>{"first", "second"})) << "a log opened again gets nothing twice";

  host::reset_notes();
  notes_test::recorded_notes().clear();
  host::note("tried in a terminal");
  ::testing::internal::CaptureStderr();
  host::set_note_audience(host::NoteAudience::kTerminal);
  host::set_note_audience(host::NoteAudience::kTerminal);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Kestrix: tried in a terminal\n");
}

// A log that cannot be opened leaves a BBS's door standard error alone for
// its problems, kept ones included; notes stay unsaid.
TEST_F(Notes, AProblemNothingElseCanHoldReachesStandardErrorAsOneCleanLine) {
  host::set_note_audience(host::NoteAudience::kBbs);
  host::note("Caller's line COM1: stdio");
  host::problem("list \x1b[2Jnamed\r\nbadly");
  ::testing::internal::CaptureStderr();
  host::note_log_unavailable();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Kestrix: list ^[[2Jnamed^M^Jbadly\n");

  host::reset_notes();
  host::set_note_audience(host::NoteAudience::kBbs);
  host::problem("never logged");
  ::testing::internal::CaptureStderr();
  host::release_unheard_problems();
  host::release_unheard_problems();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Kestrix: never logged\n");
}

// While the console's curses screen is on the terminal, lines wait for it
// to give the terminal back.
TEST_F(Notes, WaitWhileTheConsoleDrawsOnTheTerminal) {
  host::set_note_audience(host::NoteAudience::kTerminal);
  ::testing::internal::CaptureStderr();
  host::hold_note_lines(true);
  host::note("held");
  host::say_on_standard_error("also held");
  const std::string while_drawing = ::testing::internal::GetCapturedStderr();
  ::testing::internal::CaptureStderr();
  host::hold_note_lines(false);
  EXPECT_EQ(while_drawing, "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Kestrix: held\nKestrix: also held\n");
}

}  // namespace
