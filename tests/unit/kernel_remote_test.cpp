// The kernel with a remote caller on the line, through each serial driver:
// carrier loss and how the session ends on it, the caller's bytes with his
// keyboard on and off, both sides' keys reaching the input, the kernel's
// texts reaching the caller, and the caller's side of a chat.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "door/session/dropfile.h"
#include "door/session/log.h"
#include "door/session/session.h"
#include "files_test_support.h"
#include "host/fake/faulty.h"
#include "kernel_remote_fixture.h"

namespace {

using kernel_test::Driver;
using kernel_test::record;

using KernelRemote = kernel_test::RemoteKernelTest;

using Entries = std::vector<std::pair<int, int>>;  // (key, source) from the input buffer
constexpr int kCaller = kestrix::kKeyFromCaller;
constexpr int kLocal = kestrix::kKeyFromLocal;

const std::string kInactivityWarning =
    "\n\rWARNING: Inactivity timeout in 10 seconds, press a key now to remain online.\n\r\n\r";
const std::string kInactivity =
    "\n\rMaximum user inactivity time has elapsed, please call again.\n\r\n\r";
const std::string kLastMinute =
    "\n\rWARNING: You only have 0 minute(s) remaining for this session.\n\r\n\r";
const std::string kTimeUp = "\n\rSorry, you have used up of your time for this session.\n\r\n\r";
const std::string kChatStart =
    "\n\rThe system operator has placed you in chat mode to talk with you:\n\r\n\r";
const std::string kChatEnd = "\n\rChat mode ended.\n\r\n\r";

// What the caller reads, without the colour changes (ESC [ ... m).
std::string without_colour_codes(const std::string& sent) {
  std::string plain;
  for (size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] == '\x1b' && i + 1 < sent.size() && sent[i + 1] == '[') {
      i = sent.find('m', i);
      if (i == std::string::npos) break;
      continue;
    }
    plain += sent[i];
  }
  return plain;
}

// For the cases' plain functions.
host::fake::FakeLine* remote_line = nullptr;
int64_t chat_began = 0;
int64_t last_typed = 0;

TEST_P(KernelRemote, LosingCarrierEndsTheSessionSilentlyWithoutHangingUp) {
  static const struct {
    const char* name;
    uint8_t custom_on;
    uint16_t inhibit;
    int exit;  // -1: the session goes on
  } cases[] = {
      {"built-in errorlevel", 0, 0, 1},
      {"custom errorlevel", 1, 0, 10},
      {"carrier checks inhibited", 1, KX_INHIBIT_CARRIER_CHECK, -1},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    kx_control.custom_errorlevels_on = c.custom_on;
    kx_control.carrier_lost_errorlevel = 10;
    kx_control.hangup_errorlevel = 20;  // the other endings' fields are not taken
    kx_control.inhibit_flags = c.inhibit;
    EXPECT_EQ(ending_step_at(1), -1) << c.name << ": carrier up";
    const std::string sent_before = caller_got();
    line->carrier_on = false;
    EXPECT_EQ(ending_step_at(2), c.exit) << c.name;
    if (c.exit < 0) {
      EXPECT_EQ(ending_step_at(30), -1) << c.name;
      EXPECT_EQ(kestrix::exit_reason, 0) << c.name;
      EXPECT_EQ(kestrix::session_started, 1) << c.name;
      continue;
    }
    EXPECT_EQ(record.closed_errorlevel, c.exit) << c.name;
    EXPECT_EQ(kestrix::exit_reason, kestrix::kExitCarrierLost) << c.name;
    EXPECT_FALSE(record.hung_up) << c.name;
    EXPECT_TRUE(line->dtr_changes.empty()) << c.name;
    EXPECT_TRUE(record.texts.empty()) << c.name;
    EXPECT_EQ(line->written, sent_before) << c.name << ": nothing more is sent";
    EXPECT_EQ(kestrix::session_started, 0) << c.name;
  }
}

// The log's closing line and the write-back come from the session end the
// kernel calls; the exit hook then finds no session and leaves both alone.
TEST_P(KernelRemote, CarrierLossIsLoggedAndTheDropFileWrittenBack) {
  files_test::TempDir temp;
  ASSERT_FALSE(temp.root().empty());
  kestrix::fill_empty_log_texts();
  std::snprintf(kx_control.log_file_name, sizeof kx_control.log_file_name, "%s",
                temp.path("DOOR.LOG").c_str());
  std::snprintf(kx_control.caller_name, sizeof kx_control.caller_name, "Jane Caller");
  std::snprintf(kestrix::found_drop_file, sizeof kestrix::found_drop_file, "%s",
                temp.path("DOOR.SYS").c_str());
  kx_control.dropfile_kind = kestrix::kDropDoorSysShort;
  ASSERT_TRUE(kestrix::allocate_saved_lines());  // as the drop-file reader leaves them
  temp.write("DOOR.SYS", "as the BBS wrote it\r\n");
  ASSERT_TRUE(kx_log_start());

  step_at(1);
  line->carrier_on = false;
  EXPECT_EQ(exit_of_step_at(2), 1);
  const std::string log = temp.read("DOOR.LOG");
  const std::string closing = "Carrier lost, exiting door\r\n";
  ASSERT_GE(log.size(), closing.size());
  EXPECT_EQ(log.substr(log.size() - closing.size()), closing);
  const std::string drop_file = "Jane Caller\r\n1\r\n38400\r\n60\r\nG\r\n";
  EXPECT_EQ(temp.read("DOOR.SYS"), drop_file);
  EXPECT_EQ(kestrix::log_close_hook, nullptr) << "the log is closed";

  kestrix::session_exit_hook();
  EXPECT_EQ(temp.read("DOOR.LOG"), log);
  EXPECT_EQ(temp.read("DOOR.SYS"), drop_file);

  if (kestrix::log_close_hook) kestrix::log_close_hook(0);
  kestrix::release_saved_lines();
  kestrix::found_drop_file[0] = '\0';
}

// With his keyboard off the caller's bytes are still taken from the port
// and still keep him from timing out; only the input never sees them.
TEST_P(KernelRemote, TheCallersBytesCountAsActivityButGoInOnlyWithHisKeyboardOn) {
  static const struct {
    const char* name;
    uint8_t keyboard_on;
    Entries entries;
    char stop_pause;
  } cases[] = {
      {"keyboard on", 1, {{'o', kCaller}, {'k', kCaller}, {'s', kCaller}, {0xE9, kCaller}}, 's'},
      {"keyboard off", 0, {}, 0},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    kx_control.caller_keyboard_on = c.keyboard_on;
    step_at(0);
    line->feed("oks\xE9");
    step_at(150);
    EXPECT_EQ(take_input(), c.entries) << c.name;
    EXPECT_EQ(kestrix::stop_pause_request, c.stop_pause) << c.name;
    EXPECT_EQ(kestrix::last_activity_time, start_ + 150) << c.name;
    EXPECT_EQ(kx_port_input_waiting(), 0) << c.name << ": taken from the port";
    EXPECT_EQ(line->input_left(), 0u) << c.name;
    // Idle since 150: no warning before 341, no ending before 351.
    EXPECT_EQ(ending_step_at(340), -1) << c.name;
    EXPECT_TRUE(record.texts.empty()) << c.name;
    EXPECT_EQ(ending_step_at(350), -1) << c.name;
    EXPECT_EQ(ending_step_at(351), 4) << c.name;
  }
}

// The sysop's key comes before the caller's byte of the same step (local
// keys are taken first); a read that waits picks up a byte that arrives
// while it sleeps.
TEST_P(KernelRemote, ReadKeyReturnsEitherSidesKeysWithTheirSource) {
  fake.keyboard.push(0x264C);  // L
  line->feed("c");
  remote_line = line;
  static int steps = 0;
  steps = 0;
  record.on_step = [] {
    if (++steps == 50) remote_line->feed("w");
  };
  static const struct {
    uint8_t key;
    uint8_t local;
  } reads[] = {{'L', kLocal}, {'c', kCaller}, {'w', kCaller}};
  for (const auto& r : reads) {
    EXPECT_EQ(kx_read_key(1), r.key) << r.key;
    EXPECT_EQ(kx_control.last_key_was_local, r.local) << r.key;
  }
  EXPECT_GE(steps, 50);
}

// A door waiting for the caller's key is not stuck when he hangs up: the
// kernel inside the wait sees the carrier go.
TEST_P(KernelRemote, AReadThatWaitsEndsWhenTheCallerHangsUp) {
  remote_line = line;
  static int steps = 0;
  steps = 0;
  record.on_step = [] {
    if (++steps == 20) remote_line->carrier_on = false;
  };
  int exit_code = -1;
  try {
    kx_read_key(1);
  } catch (const host::fake::ExitCalled& exit) {
    exit_code = exit.code;
  }
  EXPECT_EQ(exit_code, 1);
  EXPECT_EQ(steps, 20) << "the first step that asks after the carrier went";
  EXPECT_EQ(kestrix::exit_reason, kestrix::kExitCarrierLost);
}

// What a public operation sent is at the caller when it returns, while the
// application goes on with its own work without calling the library: two
// texts, a formatted text with a colour code, single characters. What one
// operation sent goes in one write.
TEST_P(KernelRemote, OutputIsAtTheCallerWhenTheOperationReturns) {
  static const struct {
    const char* name;
    void (*send)();
    std::string plain;  // what the caller reads, colour codes left out
    int writes;         // at most, for everything sent
    bool coloured;
  } cases[] = {
      {"two texts",
       [] {
         kx_write_text("Please ");
         kx_write_text("wait...");
       },
       "Please wait...", 2, false},
      {"a formatted text with a colour code",
       [] {
         kx_control.colour_delimiter_char = '`';
         kx_print_formatted("`bright green`Please wait...%s", "");
       },
       "Please wait...", 1, true},
      {"single characters",
       [] {
         kx_send_char('o');
         kx_send_char('k');
       },
       "ok", 2, false},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    kx_control.caller_ansi = 1;
    step_at(0);
    const int writes_before = line->writes;
    const size_t sent_before = line->written.size();
    c.send();
    // No library call, no idle wait, no time passing: the application is
    // busy with its own work now.
    const std::string sent = line->written.substr(sent_before);
    EXPECT_EQ(without_colour_codes(sent), c.plain) << c.name;
    EXPECT_LE(line->writes - writes_before, c.writes) << c.name;
    EXPECT_EQ(sent.find("\x1b[") != std::string::npos, c.coloured) << c.name;
  }
}

// A caller who stopped reading without hanging up (a suspended client)
// while the door sends him a screen: the line took the screen's first
// 2000 bytes and takes nothing more (host/fake/faulty.h), carrier up. His
// idle time still runs out. The kernel's texts cannot go out either; they
// are given up after a while and the session ends as it should, with the
// hang-up.
constexpr size_t kReadBeforeStopping = 2000;

std::unique_ptr<host::Line> caller_who_stops_reading(host::fake::FakeLine& line) {
  return std::make_unique<host::fake::FaultyLine>(line, kReadBeforeStopping, host::fake::FaultyLine::After::kStall);
}

class StoppedReading : public kernel_test::RemoteKernelTest {
 protected:
  StoppedReading() : RemoteKernelTest(caller_who_stops_reading) {}
};

TEST_P(StoppedReading, ACallerWhoStoppedReadingCannotHoldTheDoor) {
  kx_control.kernel_message_hook = nullptr;
  kx_control.inactivity_seconds = 200;
  line->hang_up_on_dtr_low = true;
  fail_waits_after(600);
  step_at(0);
  // Screens until the drivers' and the line's buffers are full and a send
  // has to wait.
  const std::string screen(32000, 'x');
  int exit_code = -1;
  try {
    for (int sent = 0; sent < 16; ++sent) {
      kx_port_send_block(reinterpret_cast<const uint8_t*>(screen.data()), static_cast<int16_t>(screen.size()));
    }
  } catch (const host::fake::ExitCalled& exit) {
    exit_code = exit.code;
  }
  EXPECT_EQ(exit_code, 4);
  EXPECT_EQ(line->written, screen.substr(0, kReadBeforeStopping)) << "what he read before he stopped";
  EXPECT_EQ(line->dtr_changes, (std::vector<bool>{false, true})) << "hung up";
  EXPECT_LT(host::clock().seconds() - start_, 200 + 60) << "each text waits about 10 seconds at most";
}

INSTANTIATE_TEST_SUITE_P(Kernel, StoppedReading, ::testing::Values(Driver::Fossil, Driver::Uart),
                         kernel_test::driver_name);

TEST_P(KernelRemote, TheKernelsWarningsAndEndingsReachTheCaller) {
  static const struct {
    const char* name;
    int16_t minutes;
    uint16_t inactivity;
    int64_t warned_at, ended_at;
    int exit;
    std::string sent;
    std::vector<bool> dtr;  // a hang-up drops DTR and raises it again
    const char* shown;      // a line of it on the local screen
  } cases[] = {
      {"inactivity", 60, 200, 195, 201, 4, kInactivityWarning + kInactivity, {false, true},
       "Maximum user inactivity time has elapsed, please call again."},
      {"time up", 1, 0, 0, 60, 3, kLastMinute + kTimeUp, {},
       "Sorry, you have used up of your time for this session."},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    kx_control.kernel_message_hook = nullptr;
    kx_control.caller_minutes_left = c.minutes;
    kx_control.inactivity_seconds = c.inactivity;
    line->hang_up_on_dtr_low = true;
    step_at(0);
    if (c.warned_at) step_at(c.warned_at);
    EXPECT_EQ(ending_step_at(c.ended_at), c.exit) << c.name;
    EXPECT_EQ(caller_got(), c.sent) << c.name;
    EXPECT_EQ(line->dtr_changes, c.dtr) << c.name;
    EXPECT_TRUE(screen_shows(c.shown)) << c.name << ": the sysop sees it too";
  }
}

// The chat's keys come from the input buffer, so the caller's bytes reach
// it as the sysop's keys do: shown on the sysop's screen in the caller's
// colour and echoed back to the caller.
TEST_P(KernelRemote, TheCallersKeysReachTheChatAndComeBackToHim) {
  kx_control.chat_sysop_colour = 0x0C;
  kx_control.chat_caller_colour = 0x0F;
  phys_clear_window();
  remote_line = line;
  static int stage = 0;
  stage = 0;
  record.on_step = [] {
    const uint8_t* second_row = phys_buffer + 4 * 160;  // row 5: the caller's second line
    if (stage == 0 && !record.events.empty()) {
      remote_line->feed("hi\ryo");
      stage = 1;
    } else if (stage == 1 && second_row[0] == 'y' && second_row[2] == 'o') {
      kernel_test::fake_keyboard->push(kernel_test::kEscape);
      stage = 2;
    }
  };
  fake.keyboard.push(kernel_test::kAltC);
  EXPECT_EQ(ending_step_at(1), -1);
  EXPECT_EQ(stage, 2);
  EXPECT_EQ(record.events, (std::vector<int>{9, 10}));
  EXPECT_EQ(text(4, 1, 2), "hi");
  EXPECT_EQ(text(5, 1, 2), "yo");
  EXPECT_EQ(attribute(1, 4), 0x0F);
  EXPECT_EQ(attribute(2, 5), 0x0F);
  EXPECT_EQ(without_colour_codes(caller_got()), kChatStart + "hi\n\ryo" + kChatEnd);
  EXPECT_TRUE(take_input().empty()) << "the chat took every key";
}

// The kernel keeps watching the line during a chat: carrier loss ends the
// session at once, and the caller's typing is what keeps an idle limit away.
TEST_P(KernelRemote, TheLineEndsTheSessionDuringAChat) {
  static const struct {
    const char* name;
    void (*on_step)();
    int exit;
    bool hung_up;
  } cases[] = {
      {"carrier drops", [] { remote_line->carrier_on = false; }, 1, false},
      {"the caller types for five minutes, then stops",
       [] {
         const int64_t now = kernel_test::fake_clock->seconds();
         if (now < chat_began + 300 && now >= last_typed + 50) {
           remote_line->feed(".");
           last_typed = now;
         }
       },
       4, true},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    remote_line = line;
    chat_began = fake.clock.seconds();
    last_typed = chat_began;
    record.step_advance_ms = 1000;
    line->hang_up_on_dtr_low = true;  // the hang-up takes no time of its own
    static void (*during_chat)() = nullptr;
    during_chat = c.on_step;
    record.on_step = [] {
      if (kx_control.chat_active && !record.events.empty()) during_chat();
    };
    fake.keyboard.push(kernel_test::kAltC);
    EXPECT_EQ(ending_step_at(1), c.exit) << c.name;
    EXPECT_EQ(record.hung_up, c.hung_up) << c.name;
    EXPECT_EQ(record.events, std::vector<int>{9}) << c.name << ": the chat never got to its end";
    if (c.exit == 4) {
      EXPECT_GE(last_typed - chat_began, 250) << c.name;
      EXPECT_EQ(kestrix::last_activity_time, last_typed) << c.name << ": his last byte";
      const int64_t silent = fake.clock.seconds() - last_typed;
      EXPECT_GT(silent, 200) << c.name;
      EXPECT_LE(silent, 202) << c.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernel, KernelRemote, ::testing::Values(Driver::Fossil, Driver::Uart),
                         kernel_test::driver_name);

}  // namespace
