// The caller's character set and profile at session start: what each
// source says and which wins, and the probe of a terminal that answers,
// answers late, or never answers, through both serial drivers.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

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
// keeps its cursor through CR, cursor moves and glyphs (UTF-8 characters
// one cell each when it decodes UTF-8, every byte a cell when it does not)
// and answers position requests, or keeps quiet.
class ProbedTerminal : public host::fake::FakeLine {
 public:
  bool answers = true;
  bool utf8 = true;
  int rows = 25, columns = 80;
  int row = 7, column = 12;
  std::string unanswered;  // the answers it held back while not answering

  size_t write(const uint8_t* data, size_t size) override {
    const size_t taken = FakeLine::write(data, size);
    for (size_t i = 0; i < taken; ++i) take(data[i]);
    return taken;
  }

 private:
  void take(uint8_t byte) {
    if (!sequence_.empty()) {
      sequence_ += static_cast<char>(byte);
      if (byte >= 0x40 && byte != '[') finish_sequence();
      return;
    }
    if (byte == 0x1b) {
      sequence_ = "\x1b";
    } else if (byte == '\r') {
      column = 1;
    } else if (byte >= 0x20 && !(utf8 && (byte & 0xC0) == 0x80)) {
      column = std::min(column + 1, columns);
    }
  }

  void finish_sequence() {
    int r = 0, c = 0;
    if (sequence_ == "\x1b[6n") {
      const std::string report = "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R";
      if (answers) {
        feed(report);
      } else {
        unanswered += report;
      }
    } else if (std::sscanf(sequence_.c_str(), "\x1b[%d;%dH", &r, &c) == 2) {
      row = std::min(r, rows);
      column = std::min(c, columns);
    }
    sequence_.clear();
  }

  std::string sequence_;
};

class TerminalSetup : public kernel_test::RemoteKernelTest {
 protected:
  void SetUp() override {
    RemoteKernelTest::SetUp();
    host::reset_caller_terminal();
    kestrix::caller_charset[0] = '\0';
    recorder_.start();
    // The probed terminal behind the caller's line, as the host's ports
    // put one in front of every line.
    terminal_ = std::make_unique<ProbedTerminal>();
    caller_line_ = std::make_unique<host::CallerLine>(terminal_.get());
    kx_port_close();
    static_cast<host::fake::FakeSerialPorts&>(host::serial_ports()).attach(0, caller_line_.get(), false);
    kx_port_open();
  }
  void TearDown() override {
    RemoteKernelTest::TearDown();
    caller_line_.reset();
    terminal_.reset();
    host::reset_caller_terminal();
    kestrix::caller_charset[0] = '\0';
  }

  // The keys the door reads once the probe is over.
  std::string keys_read() {
    std::string keys;
    for (int turn = 0; turn < 20; ++turn) {
      host::idle().wait(1);  // the drivers look at the line once a millisecond
      kx_poll();
      while (const uint8_t key = kx_read_key(0)) keys += static_cast<char>(key);
    }
    return keys;
  }

  std::string sent() {
    while (kx_port_output_pending() != 0) host::idle().wait(1);
    return terminal().written;
  }

  // Whether one of the log's start-up notes holds `words`.
  bool noted(const std::string& words) const { return recorder_.holds(words); }

  ProbedTerminal& terminal() { return *terminal_; }
  notes_test::NoteRecorder recorder_;

 private:
  std::unique_ptr<ProbedTerminal> terminal_;
  std::unique_ptr<host::CallerLine> caller_line_;
};

TEST_P(TerminalSetup, ProbeOfATerminalThatAnswers) {
  static const struct {
    const char* name;
    bool utf8;
    int rows, columns;
    uint8_t charset, profile;
  } cases[] = {
      {"UTF-8 terminal", true, 25, 80, KX_CHARSET_UTF8, KX_PROFILE_MODERN},
      {"UTF-8 terminal, large", true, 50, 132, KX_CHARSET_UTF8, KX_PROFILE_MODERN},
      {"BBS terminal", false, 25, 80, KX_CHARSET_CP437, KX_PROFILE_PC},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    terminal().utf8 = c.utf8;
    terminal().rows = c.rows;
    terminal().columns = c.columns;
    kx_control.caller_ansi = 0;
    terminal().feed("k");  // typed before the probe: it stays the door's
    kestrix::setup_caller_terminal();
    EXPECT_EQ(kx_control.caller_charset, c.charset) << c.name;
    EXPECT_EQ(kx_control.terminal_profile, c.profile) << c.name;
    EXPECT_EQ(kx_control.caller_ansi, 1) << c.name;
    EXPECT_EQ(kx_control.caller_screen_rows, c.rows) << c.name;
    EXPECT_EQ(kx_control.caller_screen_width, c.columns) << c.name;
    EXPECT_EQ(sent(), "\r\x1b[6n\xc3\xa9\x1b[6n\x1b[999;999H\x1b[6n\x1b[7;1H\x1b[K")
        << c.name << ": back where it began, the test character erased";
    EXPECT_EQ(terminal().row, 7) << c.name;
    terminal().feed("ok");
    EXPECT_EQ(keys_read(), "kok") << c.name << ": no answer reaches the door";
    EXPECT_TRUE(noted(c.charset == KX_CHARSET_UTF8 ? "character set UTF-8" : "character set CP437"))
        << c.name << ": the log is told";
  }
}

TEST_P(TerminalSetup, ProbeOfATerminalThatNeverAnswers) {
  terminal().answers = false;
  kx_control.caller_ansi = 1;  // as the drop file said
  const int64_t began = host::clock().now_ms();
  kestrix::setup_caller_terminal();
  const int64_t took = host::clock().now_ms() - began;
  EXPECT_GE(took, kestrix::kProbeAnswerMs);
  EXPECT_LT(took, kestrix::kProbeAnswerMs + 500) << "one time-out, no more";
  EXPECT_EQ(kx_control.caller_charset, KX_CHARSET_CP437);
  EXPECT_EQ(kx_control.terminal_profile, KX_PROFILE_PC);
  EXPECT_EQ(kx_control.caller_ansi, 1) << "the drop file's word stands";
  EXPECT_EQ(sent(), "\r\x1b[6n\r      \r") << "the request blanked, nothing else sent";
  EXPECT_TRUE(noted("did not answer"));

  // The answer comes after all: it is still no key.
  terminal().feed(terminal().unanswered + "y");
  EXPECT_EQ(keys_read(), "y");
  // Once the late answers' time is over, what looks like one is typed.
  host::idle().wait(kestrix::kLateAnswerMs);
  terminal().feed("\x1b[1;1R");
  EXPECT_EQ(keys_read(), "\x1b[1;1R");
}

TEST_P(TerminalSetup, WhoChoosesTheCharacterSet) {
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
    kx_control.caller_charset = c.configured;
    kx_control.terminal_profile = c.profile_asked;
    kx_copy_text(kestrix::caller_charset, c.dropfile, sizeof kestrix::caller_charset);
    host::CallerTerminal& line_says = host::caller_terminal();
    line_says.telnet = true;
    line_says.telnet_settled = true;
    kx_copy_text(line_says.terminal_type, c.terminal_type, sizeof line_says.terminal_type);
    kestrix::setup_caller_terminal();
    EXPECT_EQ(kx_control.caller_charset, c.charset) << c.name;
    EXPECT_EQ(kx_control.terminal_profile, c.profile) << c.name;
    EXPECT_EQ(line_says.charset == host::CallerCharset::kUtf8, c.charset == KX_CHARSET_UTF8) << c.name;
    EXPECT_EQ(line_says.profile == host::TerminalProfile::kModern, c.profile == KX_PROFILE_MODERN) << c.name;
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
  kx_control.caller_charset = KX_CHARSET_CP437;
  kestrix::setup_caller_terminal();
  EXPECT_EQ(kx_control.caller_screen_rows, 40);
  EXPECT_EQ(kx_control.caller_screen_width, 100);
  EXPECT_EQ(sent(), "") << "nothing to probe";
}

INSTANTIATE_TEST_SUITE_P(Drivers, TerminalSetup, ::testing::Values(Driver::Fossil, Driver::Uart),
                         kernel_test::driver_name);

TEST(TerminalNames, CharacterSetsProfilesAndKeys) {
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
  const uint8_t saved_charset = kx_control.caller_charset;
  const uint8_t saved_profile = kx_control.terminal_profile;
  EXPECT_TRUE(kestrix::apply_extra_keyword("CALLERCHARSET", "UTF-8"));
  EXPECT_TRUE(kestrix::apply_extra_keyword("TERMINALPROFILE", "modern"));
  EXPECT_EQ(kx_control.caller_charset, KX_CHARSET_UTF8);
  EXPECT_EQ(kx_control.terminal_profile, KX_PROFILE_MODERN);
  EXPECT_TRUE(kestrix::apply_extra_keyword("CALLERCHARSET", "EBCDIC")) << "its key, a value it ignores";
  EXPECT_EQ(kx_control.caller_charset, KX_CHARSET_UTF8);
  EXPECT_FALSE(kestrix::apply_extra_keyword("SFUSERDAT", "USERS.DAT"));
  kx_control.caller_charset = saved_charset;
  kx_control.terminal_profile = saved_profile;
}

}  // namespace
