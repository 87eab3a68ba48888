// The caller's character set and profile at session start: what each
// source says and which wins, and the probe of a terminal that answers,
// answers late, or never answers, through both serial drivers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "door/base/library_state.h"
#include "door/util/util.h"
#include "door/session/caller_terminal.h"
#include "door/session/config_internal.h"
#include "host/caller_line.h"
#include "host/caller_terminal.h"
#include "kernel_remote_fixture.h"
#include "note_recorder.h"

namespace {

using kernel_test::Driver;

// A terminal at the far end of the line, as far as the probe can tell: it
// keeps its cursor through CR, BS, cursor moves and glyphs (UTF-8
// characters one cell each when it decodes UTF-8, every byte a cell when it
// does not, as behind a BBS that converts the door's code page 437) and
// answers position requests, at once or after a delay, or keeps quiet. For
// a telnet line it plays the client's negotiation too: it settles at a
// given moment, with a terminal type, or never.
class ProbedTerminal : public host::fake::FakeLine {
 public:
  bool ansi = true;  // false: it shows ESC and what follows as glyphs
  bool answers = true;
  int64_t answer_delay_ms = 0;
  bool utf8 = true;
  int rows = 25, columns = 80;
  int row = 7, column = 12;
  std::string unanswered;  // the answers it held back while not answering
  int64_t telnet_settles_at_ms = -1;  // -1: never
  std::string terminal_type;

  size_t write(const uint8_t* data, size_t size) override {
    const size_t taken = FakeLine::write(data, size);
    for (size_t i = 0; i < taken; ++i) take(data[i]);
    return taken;
  }
  size_t read(uint8_t* buffer, size_t size) override {
    const int64_t now = host::clock().now_ms();
    while (!due_.empty() && due_.front().first <= now) {
      feed(due_.front().second);
      due_.erase(due_.begin());
    }
    host::CallerTerminal& line_says = host::caller_terminal();
    if (telnet_settles_at_ms >= 0 && now >= telnet_settles_at_ms && !line_says.telnet_settled) {
      line_says.telnet_settled = true;
      kx_copy_text(line_says.terminal_type, terminal_type.c_str(), sizeof line_says.terminal_type);
    }
    return FakeLine::read(buffer, size);
  }

 private:
  void take(uint8_t byte) {
    if (!sequence_.empty()) {
      sequence_ += static_cast<char>(byte);
      if (byte >= 0x40 && byte != '[') finish_sequence();
      return;
    }
    if (byte == 0x1b && ansi) {
      sequence_ = "\x1b";
    } else if (byte == '\r') {
      column = 1;
    } else if (byte == '\b') {
      column = std::max(column - 1, 1);
    } else if ((byte >= 0x20 || byte == 0x1b) && !(utf8 && (byte & 0xC0) == 0x80)) {
      column = std::min(column + 1, columns);
    }
  }

  void finish_sequence() {
    int r = 0, c = 0;
    if (sequence_ == "\x1b[6n") {
      const std::string report = "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R";
      if (!answers) {
        unanswered += report;
      } else if (answer_delay_ms > 0) {
        due_.emplace_back(host::clock().now_ms() + answer_delay_ms, report);
      } else {
        feed(report);
      }
    } else if (std::sscanf(sequence_.c_str(), "\x1b[%d;%dH", &r, &c) == 2) {
      row = std::min(r, rows);
      column = std::min(c, columns);
    }
    sequence_.clear();
  }

  std::string sequence_;
  std::vector<std::pair<int64_t, std::string>> due_;  // answers on their way
};

// The terminal of the session's line now; each start of the session makes
// a fresh one.
ProbedTerminal* probed_terminal = nullptr;

// The session's line: the probed terminal, with the caller's character set
// in front of it, as the host's ports put it in front of every line.
std::unique_ptr<host::Line> probed_caller_line(host::fake::FakeLine&) {
  auto terminal = std::make_unique<ProbedTerminal>();
  probed_terminal = terminal.get();
  return std::make_unique<host::CallerLine>(std::move(terminal));
}

class TerminalSetup : public kernel_test::RemoteKernelTest {
 protected:
  TerminalSetup() : RemoteKernelTest(probed_caller_line) {}

  void SetUp() override {
    RemoteKernelTest::SetUp();
    host::reset_caller_terminal();
    kestrix::caller_charset[0] = '\0';
    recorder_.start();
  }
  void TearDown() override {
    RemoteKernelTest::TearDown();
    host::reset_caller_terminal();
    kestrix::caller_charset[0] = '\0';
  }

  // The keys the door reads once the probe is over.
  std::string keys_read() {
    std::string keys;
    // Twenty turns of a millisecond give either driver time to hand over its input. Reading until
    // the first empty poll could stop before anything had arrived.
    for (int turn = 0; turn < 20; ++turn) {
      host::idle().wait(1);  // the drivers look at the line once a millisecond
      kx_poll();
      while (const uint8_t key = kx_read_key(0)) keys += static_cast<char>(key);
    }
    return keys;
  }

  std::string sent() {
    while (kx_port_output_pending() != 0) host::idle().wait(1);
    // Read once the port's output has drained, or the end of the probe could be missing from the
    // record.
    return terminal().written;
  }

  // Whether one of the log's start-up notes holds `words`.
  bool noted(const std::string& words) const { return recorder_.holds(words); }

  ProbedTerminal& terminal() { return *probed_terminal; }
  notes_test::NoteRecorder recorder_;
};

// The probe starts where the BBS left the cursor and puts it back there,
// with the test character erased, or tests at the line's start where the
// character could wrap.
TEST_P(TerminalSetup, ProbeOfATerminalThatAnswers) {
  static const struct {
    const char* name;
    bool utf8;
    int rows, columns;
    int start_column;
    uint8_t charset, profile;
    const char* sent;
    int end_column;
  } cases[] = {
      {"UTF-8 terminal", true, 25, 80, 12, KX_CHARSET_UTF8, KX_PROFILE_MODERN,
       "\x1b[6n\xc3\xa9\x1b[6n\x1b[999;999H\x1b[6n\x1b[7;12H\x1b[K", 12},
      {"UTF-8 terminal, large", true, 50, 132, 12, KX_CHARSET_UTF8, KX_PROFILE_MODERN,
       "\x1b[6n\xc3\xa9\x1b[6n\x1b[999;999H\x1b[6n\x1b[7;12H\x1b[K", 12},
      {"BBS terminal, or one behind a converting BBS", false, 25, 80, 12, KX_CHARSET_CP437, KX_PROFILE_PC,
       "\x1b[6n\xc3\xa9\x1b[6n\x1b[999;999H\x1b[6n\x1b[7;12H\x1b[K", 12},
      {"cursor at column 78", false, 25, 80, 78, KX_CHARSET_CP437, KX_PROFILE_PC,
       "\x1b[6n\xc3\xa9\x1b[6n\x1b[999;999H\x1b[6n\x1b[7;78H\x1b[K", 78},
      {"cursor at column 79: tested from the line's start", false, 25, 80, 79, KX_CHARSET_CP437, KX_PROFILE_PC,
       "\x1b[6n\r\xc3\xa9\x1b[6n\x1b[999;999H\x1b[6n\x1b[7;1H\x1b[K", 1},
      {"UTF-8 terminal, cursor at column 80", true, 25, 80, 80, KX_CHARSET_UTF8, KX_PROFILE_MODERN,
       "\x1b[6n\r\xc3\xa9\x1b[6n\x1b[999;999H\x1b[6n\x1b[7;1H\x1b[K", 1},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    terminal().utf8 = c.utf8;
    terminal().rows = c.rows;
    terminal().columns = c.columns;
    terminal().column = c.start_column;
    kx_control.caller_ansi = 0;
    terminal().feed("k");  // typed before the probe: it stays the door's
    kestrix::setup_caller_terminal();
    EXPECT_EQ(kx_control.caller_charset, c.charset) << c.name;
    EXPECT_EQ(kx_control.terminal_profile, c.profile) << c.name;
    EXPECT_EQ(kx_control.caller_ansi, 1) << c.name;
    EXPECT_EQ(kx_control.caller_screen_rows, c.rows) << c.name;
    EXPECT_EQ(kx_control.caller_screen_width, c.columns) << c.name;
    EXPECT_EQ(sent(), c.sent) << c.name;
    EXPECT_EQ(terminal().row, 7) << c.name;
    EXPECT_EQ(terminal().column, c.end_column) << c.name;
    terminal().feed("ok");
    EXPECT_EQ(keys_read(), "kok") << c.name << ": no answer reaches the door";
    EXPECT_TRUE(noted(c.charset == KX_CHARSET_UTF8 ? "character set UTF-8" : "character set CP437"))
        << c.name << ": the log is told";
  }
}

// One time-out, and blanks over the request for a terminal that showed it.
TEST_P(TerminalSetup, ProbeOfATerminalThatNeverAnswers) {
  static const struct {
    const char* name;
    bool ansi;
  } cases[] = {
      {"a terminal without ANSI", false},
      {"an ANSI terminal that keeps quiet", true},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    terminal().ansi = c.ansi;
    terminal().answers = false;
    kx_control.caller_ansi = 1;  // as the drop file said
    const int64_t began = host::clock().now_ms();
    kestrix::setup_caller_terminal();
    const int64_t took = host::clock().now_ms() - began;
    EXPECT_GE(took, kestrix::kFirstAnswersMs) << c.name;
    EXPECT_LE(took, kestrix::kFirstAnswersMs + 1) << c.name << ": one time-out, no more";
    EXPECT_EQ(kx_control.caller_charset, KX_CHARSET_CP437) << c.name;
    EXPECT_EQ(kx_control.terminal_profile, KX_PROFILE_PC) << c.name;
    EXPECT_EQ(kx_control.caller_ansi, 1) << c.name << ": the drop file's word stands";
    EXPECT_EQ(sent(), "\x1b[6n\b\b\b\b    \b\b\b\b") << c.name << ": the request blanked, nothing else sent";
    EXPECT_TRUE(noted("did not answer")) << c.name;
    if (!c.ansi) {
      EXPECT_EQ(terminal().column, 12) << "the request blanked, the cursor where it was";
    }
  }

  // The answer comes after all: it is still no key.
  terminal().feed(terminal().unanswered + "y");
  EXPECT_EQ(keys_read(), "y");
  // Once the late answers' time is over, what looks like one is typed.
  host::idle().wait(kestrix::kLateAnswerMs);
  terminal().feed("\x1b[1;1R");
  EXPECT_EQ(keys_read(), "\x1b[1;1R");
}

// A telnet client's negotiation and the probe's first question wait side
// by side: a client that answers neither costs one time-out, and one that
// answers either is heard as before.
TEST_P(TerminalSetup, TelnetAndTheProbeShareOneDeadline) {
  static const struct {
    const char* name;
    int64_t settles_at_ms;  // -1: the client never answers telnet
    const char* terminal_type;
    bool answers;
    int64_t answer_delay_ms;
    uint8_t charset;
    const char* chosen_by;
    int64_t longest_ms;
    const char* sent;
  } cases[] = {
      {"a silent client", -1, "", false, 0, KX_CHARSET_CP437, "did not answer", kestrix::kFirstAnswersMs,
       "\x1b[6n\b\b\b\b    \b\b\b\b"},
      {"a telnet client whose terminal answers", 300, "", true, 200, KX_CHARSET_UTF8, "the terminal's answers",
       kestrix::kFirstAnswersMs, "\x1b[6n\xc3\xa9\x1b[6n\x1b[999;999H\x1b[6n\x1b[7;12H\x1b[K"},
      {"a slow link: each answer takes most of a second", 900, "", true, 950, KX_CHARSET_UTF8,
       "the terminal's answers", 3 * 950, "\x1b[6n\xc3\xa9\x1b[6n\x1b[999;999H\x1b[6n\x1b[7;12H\x1b[K"},
      {"a client that answers telnet only", 300, "", false, 0, KX_CHARSET_CP437, "did not answer",
       kestrix::kFirstAnswersMs, "\x1b[6n\b\b\b\b    \b\b\b\b"},
      {"a terminal that answers the probe only", -1, "", true, 0, KX_CHARSET_UTF8, "the terminal's answers",
       kestrix::kFirstAnswersMs, "\x1b[6n\xc3\xa9\x1b[6n\x1b[999;999H\x1b[6n\x1b[7;12H\x1b[K"},
      {"a terminal type that settles it", 300, "xterm-256color", true, 0, KX_CHARSET_UTF8, "the terminal type",
       kestrix::kFirstAnswersMs, "\x1b[6n"},
      {"a terminal type whose terminal keeps quiet", 300, "syncterm", false, 0, KX_CHARSET_CP437,
       "the terminal type", kestrix::kFirstAnswersMs, "\x1b[6n\b\b\b\b    \b\b\b\b"},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    host::caller_terminal().telnet = true;
    terminal().telnet_settles_at_ms = c.settles_at_ms < 0 ? -1 : host::clock().now_ms() + c.settles_at_ms;
    terminal().terminal_type = c.terminal_type;
    terminal().answers = c.answers;
    terminal().answer_delay_ms = c.answer_delay_ms;
    const int64_t began = host::clock().now_ms();
    kestrix::setup_caller_terminal();
    const int64_t took = host::clock().now_ms() - began;
    EXPECT_LE(took, c.longest_ms + 10) << c.name;  // a few milliseconds for the drivers to hand bytes on
    EXPECT_EQ(kx_control.caller_charset, c.charset) << c.name;
    EXPECT_TRUE(noted(c.chosen_by)) << c.name;
    EXPECT_EQ(sent(), c.sent) << c.name;
  }
}

TEST_P(TerminalSetup, WhoChoosesTheCharacterSet) {
  // The far terminal decodes UTF-8 in all cases, so a probe always finds UTF-8. That shows in
  // "detection asked for probes", where the drop file and the terminal type both point to CP437
  // and the result is still UTF-8. An automatic profile follows the character set, modern for
  // UTF-8 and PC for CP437, while one asked for stays even against it.
  static const struct {
    const char* name;
    uint8_t launch, configured;
    const char* dropfile;
    const char* terminal_type;
    uint8_t profile_asked;
    uint8_t charset, profile;
  } cases[] = {
      {"the command line first", KX_CHARSET_CP437, KX_CHARSET_UTF8, "UTF-8", "xterm", KX_PROFILE_AUTO,
       KX_CHARSET_CP437, KX_PROFILE_PC},
      {"then the configuration", KX_CHARSET_AUTO, KX_CHARSET_UTF8, "IBM437", "syncterm", KX_PROFILE_AUTO,
       KX_CHARSET_UTF8, KX_PROFILE_MODERN},
      {"then the drop file", KX_CHARSET_AUTO, KX_CHARSET_AUTO, "UTF-8", "syncterm", KX_PROFILE_AUTO,
       KX_CHARSET_UTF8, KX_PROFILE_MODERN},
      {"then the terminal type", KX_CHARSET_AUTO, KX_CHARSET_AUTO, "", "xterm-256color", KX_PROFILE_AUTO,
       KX_CHARSET_UTF8, KX_PROFILE_MODERN},
      {"a BBS terminal type", KX_CHARSET_AUTO, KX_CHARSET_AUTO, "", "ansi-bbs", KX_PROFILE_AUTO, KX_CHARSET_CP437,
       KX_PROFILE_PC},
      {"a profile asked for", KX_CHARSET_AUTO, KX_CHARSET_AUTO, "", "SyncTERM", KX_PROFILE_MODERN,
       KX_CHARSET_CP437, KX_PROFILE_MODERN},
      {"detection asked for probes", KX_CHARSET_DETECT, KX_CHARSET_AUTO, "IBM437", "syncterm", KX_PROFILE_AUTO,
       KX_CHARSET_UTF8, KX_PROFILE_MODERN},
      {"an unknown type probes", KX_CHARSET_AUTO, KX_CHARSET_AUTO, "", "vt100", KX_PROFILE_AUTO, KX_CHARSET_UTF8,
       KX_PROFILE_MODERN},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    kx_control.launch_charset = c.launch;
    // The field serves both ways: setup reads the configured choice from it and leaves the final
    // character set in its place.
    kx_control.caller_charset = c.configured;
    kx_control.terminal_profile = c.profile_asked;
    kx_copy_text(kestrix::caller_charset, c.dropfile, sizeof kestrix::caller_charset);
    // This is the shared record that setup reads and also writes, so it is filled after SetUp,
    // which resets it.
    host::CallerTerminal& line_says = host::caller_terminal();
    line_says.telnet = true;
    line_says.telnet_settled = true;
    kx_copy_text(line_says.terminal_type, c.terminal_type, sizeof line_says.terminal_type);
    kestrix::setup_caller_terminal();
    EXPECT_EQ(kx_control.caller_charset, c.charset) << c.name;
    EXPECT_EQ(kx_control.terminal_profile, c.profile) << c.name;
    // The result has to reach the line's record as well as kx_control, or the two would treat the
    // caller's text differently.
    EXPECT_EQ(line_says.charset == host::CallerCharset::kUtf8, c.charset == KX_CHARSET_UTF8) << c.name;
    EXPECT_EQ(line_says.profile == host::TerminalProfile::kModern, c.profile == KX_PROFILE_MODERN) << c.name;
    // The launch choice outranks all other sources, so it goes back to automatic before anything
    // else runs.
    kx_control.launch_charset = KX_CHARSET_AUTO;
  }
}

// A telnet client's window: rows are the page length, columns kept.
TEST_P(TerminalSetup, TelnetWindowSize) {
  host::CallerTerminal& line_says = host::caller_terminal();
  line_says.telnet = true;
  line_says.telnet_settled = true;
  line_says.window_columns = 100;
  line_says.window_rows = 40;
  // With the character set fixed and the window size known from telnet there is nothing left to
  // ask, so not one byte may go to the caller.
  kx_control.caller_charset = KX_CHARSET_CP437;
  kestrix::setup_caller_terminal();
  EXPECT_EQ(kx_control.caller_screen_rows, 40);
  EXPECT_EQ(kx_control.caller_screen_width, 100);
  EXPECT_EQ(sent(), "") << "nothing to probe";
}

// Every TEST_P above runs twice, once through each serial driver.
INSTANTIATE_TEST_SUITE_P(Drivers, TerminalSetup, ::testing::Values(Driver::Fossil, Driver::Uart),
                         kernel_test::driver_name);

TEST(TerminalNames, CharacterSetsProfilesAndKeys) {
  // 0xFF means that the name is not known to that function. Capitals do not matter, but the whole
  // name must match, so "UTF-88" is refused. "auto" is the one name that both functions know.
  static const struct {
    const char* name;
    uint8_t charset, profile;
  } cases[] = {
      {"CP437", KX_CHARSET_CP437, 0xFF}, {"ibm437", KX_CHARSET_CP437, 0xFF}, {"utf-8", KX_CHARSET_UTF8, 0xFF},
      {"UTF8", KX_CHARSET_UTF8, 0xFF},   {"Detect", KX_CHARSET_DETECT, 0xFF}, {"auto", KX_CHARSET_AUTO, KX_PROFILE_AUTO},
      {"pc", 0xFF, KX_PROFILE_PC},       {"Modern", 0xFF, KX_PROFILE_MODERN}, {"latin1", 0xFF, 0xFF},
      {"", 0xFF, 0xFF},                  {"UTF-88", 0xFF, 0xFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kx_charset_named(c.name), c.charset) << c.name;
    EXPECT_EQ(kx_profile_named(c.name), c.profile) << c.name;
  }
  // This test has no fixture to clean up after it, so it saves the two global settings and puts
  // them back itself.
  const uint8_t saved_charset = kx_control.caller_charset;
  const uint8_t saved_profile = kx_control.terminal_profile;
  EXPECT_TRUE(kestrix::apply_extra_keyword("CALLERCHARSET", "UTF-8"));
  EXPECT_TRUE(kestrix::apply_extra_keyword("TERMINALPROFILE", "modern"));
  EXPECT_EQ(kx_control.caller_charset, KX_CHARSET_UTF8);
  EXPECT_EQ(kx_control.terminal_profile, KX_PROFILE_MODERN);
  // The return value says whether the keyword belongs here, not whether its value was good. An
  // unknown value leaves the earlier setting as it was.
  EXPECT_TRUE(kestrix::apply_extra_keyword("CALLERCHARSET", "EBCDIC")) << "its key, a value it ignores";
  EXPECT_EQ(kx_control.caller_charset, KX_CHARSET_UTF8);
  EXPECT_FALSE(kestrix::apply_extra_keyword("SFUSERDAT", "USERS.DAT"));
  kx_control.caller_charset = saved_charset;
  kx_control.terminal_profile = saved_profile;
}

}  // namespace
