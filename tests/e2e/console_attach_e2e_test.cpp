// The sysop's console of a headless door, attached from tmux: Tarnwell runs
// for a caller on a pty while the BBS holds the phone list locked, so the
// door sits in its retry loop with "Checking ...'s Status" on the caller's
// screen; `tarnwell --attach` runs in a tmux pane, and the test presses the
// sysop's keys there and watches the caller's side, the pane, the socket
// and the drop file written back.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bbs_fixture.h"
#include "remote_caller.h"
#include "tmux_pane.h"

namespace e2e {
namespace {

using console_test::TmuxPane;
using console_test::wait_until;
using ::testing::HasSubstr;

constexpr int kWaitMs = 10000;

// A door on a pty caller, headless, serving its console in a run directory
// of the test's own (or `runtime`, another door's), with the phone list
// locked.
class HeadlessDoor {
 public:
  explicit HeadlessDoor(const std::string& runtime = "")
      : runtime_path_(runtime.empty() ? runtime_.path() : runtime),
        lock_(std::make_unique<FileLock>(bbs_.file("PHONES.TXT"))) {
    bbs_.set_remote_port(1);
    bbs_.add_line("TARNWELL.CFG", "CallerCharset CP437");
    bbs_.set_line("DOOR.SYS", 19, "60");  // minutes left, room for more
    std::filesystem::permissions(runtime_path_, std::filesystem::perms::owner_all);
  }

  // `environment` adds to the door's (KESTRIX_FOSSIL=off for the internal
  // UART driver, say).
  void start(const std::vector<std::string>& environment = {}) {
    std::vector<std::string> all = {"KESTRIX_CONSOLE=auto", "XDG_RUNTIME_DIR=" + runtime_path_};
    all.insert(all.end(), environment.begin(), environment.end());
    caller_.start_door(bbs_.path(), all);
  }
  // Waits until the door is in its retry loop and its socket is there.
  bool serving() {
    return caller_.wait_for("Checking Jane Caller's Status", kWaitMs) &&
           wait_until([&] { return std::filesystem::exists(socket()); }, kWaitMs);
  }
  std::string socket() const { return runtime_path_ + "/kestrix/node2.sock"; }
  const std::string& runtime() const { return runtime_path_; }
  void unlock() { lock_.reset(); }

  BbsDirectory& bbs() { return bbs_; }
  RemoteCaller& caller() { return caller_; }

 private:
  BbsDirectory bbs_;
  TempDir runtime_;
  std::string runtime_path_;
  std::unique_ptr<FileLock> lock_;
  RemoteCaller caller_;
};

// A tmux pane for the sysop, with the door's run directory.
std::unique_ptr<TmuxPane> sysop_pane(const HeadlessDoor& door, int columns = 80, int rows = 25) {
  return std::make_unique<TmuxPane>(
      columns, rows, std::vector<std::string>{"TERM=xterm-256color", "LANG=C.UTF-8", "XDG_RUNTIME_DIR=" + door.runtime()});
}

void run_attach(TmuxPane& pane) { pane.type(tarnwell_path() + " --attach; echo ATTACHED=$?\n"); }

bool pane_shows(TmuxPane& pane, const std::string& text, int history = 0) {
  return wait_until([&] { return pane.capture(false, history).find(text) != std::string::npos; }, kWaitMs);
}

// Attaches in the pane; true once the door's status line is there.
bool attach_in(TmuxPane& pane) {
  run_attach(pane);
  return pane_shows(pane, "[Node: 2]");
}

// The typed command holds "ATTACHED=$?" too; a digit means it ended.
bool attacher_ended(TmuxPane& pane, int* status) {
  const std::regex ended("ATTACHED=([0-9]+)");
  std::smatch match;
  const bool seen = wait_until([&] {
    const std::string text = pane.capture(false, 50);
    return std::regex_search(text, match, ended);
  }, kWaitMs);
  const std::string text = pane.capture(false, 50);
  if (seen && std::regex_search(text, match, ended)) *status = std::stoi(match[1]);
  return seen;
}

// Whether the pane's terminal is back in the modes a shell wants, asked of
// stty there; the answer ends in "<42>", which the typed command lacks.
bool terminal_restored(TmuxPane& pane) {
  pane.type("stty -a|tr -s ' ;' '\\n\\n'|grep -xE -- '-?(icanon|echo)'|tr '\\n' ' ';echo \"<$((6*7))>\"\n");
  return pane_shows(pane, "icanon echo <42>", 50);
}

// The minutes the status line shows ("Time: 1439 mins").
int shown_minutes(TmuxPane& pane) {
  const std::regex minutes("Time: ([0-9]+) mins");
  std::smatch match;
  const std::string text = pane.capture(false);
  return std::regex_search(text, match, minutes) ? std::stoi(match[1]) : -1;
}

// `tarnwell --list` and `--attach` without a terminal to show it in, run
// as a sysop's script would.
console_test::CommandResult sysop_command(const HeadlessDoor& door, const std::string& option) {
  return console_test::run_command({"env", "XDG_RUNTIME_DIR=" + door.runtime(), tarnwell_path(), option});
}

TEST(ConsoleAttach, ListShowsTheRunningNodesAndAttachSaysWhenThereIsNone) {
  ASSERT_TRUE(console_test::tmux_available()) << "tmux is not installed (scripts/install-packages installs it)";
  HeadlessDoor door;
  console_test::CommandResult none = sysop_command(door, "--list");
  EXPECT_EQ(none.status, 0);
  EXPECT_THAT(none.output, HasSubstr("No door with a console to attach to is running."));
  auto pane = sysop_pane(door);
  run_attach(*pane);
  int status = -1;
  ASSERT_TRUE(attacher_ended(*pane, &status)) << pane->capture(false);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(pane_shows(*pane, "No door with a console to attach to is running.", 50));

  door.start();
  ASSERT_TRUE(door.serving()) << door.caller().received();
  const console_test::CommandResult listed = sysop_command(door, "--list");
  EXPECT_EQ(listed.status, 0);
  EXPECT_THAT(listed.output, HasSubstr("Node  Caller"));
  EXPECT_TRUE(std::regex_search(listed.output, std::regex("\\n +2  Jane Caller +6[01] min   20[0-9][0-9]-")))
      << listed.output;
  door.caller().signal_door(SIGTERM);
  EXPECT_EQ(door.caller().wait_exit(), 128 + SIGTERM);
}

TEST(ConsoleAttach, TheSysopReachesAHeadlessDoorFromAnyTerminal) {
  ASSERT_TRUE(console_test::tmux_available()) << "tmux is not installed (scripts/install-packages installs it)";
  HeadlessDoor door;
  door.start();
  ASSERT_TRUE(door.serving()) << door.caller().received();

  auto pane = sysop_pane(door);
  run_attach(*pane);
  ASSERT_TRUE(pane_shows(*pane, "Checking Jane Caller's Status")) << pane->capture(false);
  EXPECT_TRUE(pane_shows(*pane, "Jane Caller of Minneapolis, MN at 38400 BPS")) << "the status line";
  const size_t caller_saw = door.caller().received().size();

  // Alt-C: the sysop's words reach the caller's terminal.
  pane->press("M-c");
  ASSERT_TRUE(door.caller().wait_for("chat mode", kWaitMs)) << door.caller().received();
  pane->type("hello from the sysop");
  EXPECT_TRUE(door.caller().wait_for("hello from the sysop", kWaitMs));
  EXPECT_TRUE(pane_shows(*pane, "hello from the sysop")) << "the chat on the sysop's screen";
  pane->press("Escape");
  ASSERT_TRUE(door.caller().wait_for("Chat mode ended", kWaitMs));

  // Alt-J: the sysop's shell runs in the attaching terminal; leaving it
  // brings the door's screen back.
  pane->press("M-j");
  ASSERT_TRUE(pane_shows(*pane, "here for you; leave it to go back to the door.")) << pane->capture(false);
  pane->type("echo SHELL-$((6*7))\n");
  EXPECT_TRUE(pane_shows(*pane, "SHELL-42")) << pane->capture(false);
  pane->type("exit\n");
  ASSERT_TRUE(pane_shows(*pane, "[Node: 2]")) << pane->capture(false);
  EXPECT_TRUE(door.caller().wait_for("Thanks for waiting", kWaitMs)) << "the door took its line back";

  // Cursor up: three more minutes, on the status line at once.
  const int minutes = shown_minutes(*pane);
  ASSERT_GT(minutes, 0) << pane->capture(false);
  for (int i = 0; i < 3; ++i) pane->press("Up");
  ASSERT_TRUE(wait_until([&] { return shown_minutes(*pane) == minutes + 3; }, kWaitMs)) << pane->capture(false);

  // Detach; the door goes on; attach again.
  pane->press("C-]");
  int status = -1;
  ASSERT_TRUE(attacher_ended(*pane, &status));
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(pane_shows(*pane, "Detached from node 2; the door goes on.", 50));
  EXPECT_TRUE(terminal_restored(*pane)) << pane->capture(false, 50);
  EXPECT_TRUE(door.caller().door_running());
  pane = sysop_pane(door);
  ASSERT_TRUE(attach_in(*pane)) << pane->capture(false);

  // One console at a time.
  auto second = sysop_pane(door);
  run_attach(*second);
  ASSERT_TRUE(attacher_ended(*second, &status)) << second->capture(false);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(pane_shows(*second, "Node 2 already has a console attached", 50)) << second->capture(false);

  // Alt-H from the attached pane: errorlevel 2, the minutes written back.
  pane->press("M-h");
  EXPECT_EQ(door.caller().wait_exit(), 2);
  EXPECT_TRUE(pane_shows(*pane, "The door on node 2 has ended.", 50)) << pane->capture(false, 50);
  const int written = std::stoi(door.bbs().lines("DOOR.SYS").at(18));
  EXPECT_GE(written, minutes + 2) << "the sysop's minutes are in the drop file (one may have passed)";
  EXPECT_LE(written, minutes + 3);
  EXPECT_FALSE(std::filesystem::exists(door.socket()));

  // Nothing of the attaching reached the caller but the chat.
  const std::string seen = door.caller().received().substr(caller_saw);
  EXPECT_THAT(seen, Not(HasSubstr("Detach")));
  EXPECT_THAT(seen, Not(HasSubstr("attached")));
}

// A headless door with no console attached keeps its drawing for later;
// the sysop who attaches after a display sees it finished.
TEST(ConsoleAttach, AnAttacherAfterADisplaySeesTheFinishedScreen) {
  ASSERT_TRUE(console_test::tmux_available()) << "tmux is not installed (scripts/install-packages installs it)";
  HeadlessDoor door;
  door.bbs().set_caller_record(2);  // on the phone number list: refused
  door.bbs().add_line("TARNWELL.CFG", "DenialWait 60");
  std::ifstream art(std::string(KESTRIX_TEST_DATA) + "/art/wwiv/gfiles/lpsearch.ans", std::ios::binary);
  door.bbs().write("NUMBER.ANS", std::string(std::istreambuf_iterator<char>(art), {}));
  door.start();
  ASSERT_TRUE(door.caller().wait_for("Checking Ray Dialer's Status", kWaitMs)) << door.caller().received();
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(door.socket()); }, kWaitMs));
  door.unlock();
  ASSERT_TRUE(door.caller().wait_for("but skip if the full word", kWaitMs)) << door.caller().received();

  auto pane = sysop_pane(door);
  ASSERT_TRUE(attach_in(*pane)) << pane->capture(false);
  for (const char* row : {"Option [A] searches for a specific filename.  Wildcards (*,?) are okay, but",
                          "rip & !description <- show \"rip\" but skip if the full word is \"description\"."}) {
    EXPECT_TRUE(pane_shows(*pane, row)) << pane->capture(false);
  }
  pane->press("M-h");
  EXPECT_EQ(door.caller().wait_exit(), 2);
}

TEST(ConsoleAttach, TheAttachedPageFitsTheTerminalAndFollowsItsResizes) {
  ASSERT_TRUE(console_test::tmux_available()) << "tmux is not installed (scripts/install-packages installs it)";
  HeadlessDoor door;
  door.start();
  ASSERT_TRUE(door.serving()) << door.caller().received();
  auto pane = sysop_pane(door, 60, 20);
  run_attach(*pane);
  ASSERT_TRUE(pane_shows(*pane, "Jane Caller of Minneapolis")) << pane->capture(false);
  const auto row = [&](int number) {
    std::vector<std::string> rows;
    std::stringstream text(pane->capture(false));
    for (std::string line; std::getline(text, line);) rows.push_back(line);
    return number < static_cast<int>(rows.size()) ? rows[number] : std::string();
  };
  static const struct {
    const char* name;
    int columns, rows;
    int status_row;  // the status line's first row
    int column;      // where the page's first column is
    bool note;
  } cases[] = {
      {"60x20: the status rows above the note", 60, 20, 17, 0, true},
      {"80x24: both status rows on the last rows", 80, 24, 22, 0, false},
      {"132x43: centred", 132, 43, 32, 26, false},
  };
  for (const auto& c : cases) {
    pane->resize(c.columns, c.rows);
    EXPECT_TRUE(wait_until([&] {
      const std::string status = row(c.status_row);
      return status.size() > static_cast<size_t>(c.column) &&
             status.substr(c.column).starts_with("Jane Caller of Minneapolis");
    }, kWaitMs)) << c.name << ":\n" << pane->capture(false);
    EXPECT_EQ(row(c.rows - 1).starts_with("Terminal "), c.note) << c.name << ":\n" << pane->capture(false);
  }
  pane->press("C-]");
  int status = -1;
  EXPECT_TRUE(attacher_ended(*pane, &status));
}

TEST(ConsoleAttach, AnAttacherThatVanishesOrStopsHoldsNothingUp) {
  ASSERT_TRUE(console_test::tmux_available()) << "tmux is not installed (scripts/install-packages installs it)";
  HeadlessDoor door;
  door.start();
  ASSERT_TRUE(door.serving()) << door.caller().received();
  {
    auto pane = sysop_pane(door);
    ASSERT_TRUE(attach_in(*pane)) << pane->capture(false);
  }  // the pane is killed with its tmux server; the attacher goes with it

  // The door takes the next attacher, and one that is stopped keeps the
  // caller waiting for nothing.
  auto pane = sysop_pane(door);
  ASSERT_TRUE(attach_in(*pane)) << pane->capture(false, 50);
  const std::string pid_text = pane->query("#{pane_pid}");
  ASSERT_EQ(std::system(("pkill -STOP -P " + pid_text + " -x tarnwell").c_str()), 0);
  door.caller().type("x");
  door.unlock();  // the door goes on to the end of its check
  EXPECT_TRUE(door.caller().wait_for("Ok!", kWaitMs)) << door.caller().received();
  EXPECT_EQ(door.caller().wait_exit(), 0);
  // The sysop's shell took the terminal back when the attacher stopped;
  // brought back to the foreground, the attacher learns the door ended.
  pane->type("fg\n");
  EXPECT_FALSE(std::filesystem::exists(door.socket()));
  EXPECT_TRUE(pane_shows(*pane, "The door on node 2 has ended.", 50)) << pane->capture(false, 50);
  EXPECT_TRUE(terminal_restored(*pane)) << pane->capture(false, 50);
}

// An attacher spoken to frame by frame, as a broken or hostile client
// would: a type byte, a 16-bit little-endian length and the payload.
class RawAttacher {
 public:
  explicit RawAttacher(const std::string& socket) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawAttacher() { close(fd_); }
  bool connected() const { return connected_; }
  void send(uint8_t type, const std::string& payload) {
    std::string frame{static_cast<char>(type), static_cast<char>(payload.size() & 0xFF),
                      static_cast<char>(payload.size() >> 8)};
    frame += payload;
    ASSERT_EQ(::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));
  }
  // Reads frames until one of `type` has come (true) or the time is up or
  // the door closed the connection (false).
  bool wait_for_frame(uint8_t type, int timeout_ms = kWaitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      while (buffer_.size() >= 3) {
        const size_t length = static_cast<uint8_t>(buffer_[1]) | static_cast<size_t>(static_cast<uint8_t>(buffer_[2])) << 8;
        if (buffer_.size() < 3 + length) break;
        const auto seen = static_cast<uint8_t>(buffer_[0]);
        buffer_.erase(0, 3 + length);
        if (seen == type) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd watched{fd_, POLLIN, 0};
      if (poll(&watched, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[8192];
      const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  static constexpr uint8_t kHello = 1, kKeys = 2, kPage = 18, kRunShell = 20, kEnded = 21;

 private:
  int fd_;
  bool connected_ = false;
  std::string buffer_;
};

// Alt-J from an attacher that never runs the shell (nor ever says it ended)
// leaves the door watching its caller, through either driver: carrier,
// inactivity and signals end the session as they would at any other
// moment, with their errorlevels, and the attacher is told the door ended.
// (The caller's time is not charged while the sysop's shell runs, so the
// time limit cannot fall due meanwhile.)
TEST(ConsoleAttach, AnAttacherThatNeverRunsTheShellFreezesNothing) {
  static const struct {
    const char* name;
    const char* inactivity;  // the configuration's InactivityTimeout line
    void (*end)(HeadlessDoor&);
    int errorlevel;
    const char* caller_sees;  // after the shell's wait text, or ""
    const char* log_says;
  } cases[] = {
      {"carrier is lost", "InactivityTimeout 200", [](HeadlessDoor& door) { door.caller().hang_up(); }, 1, "",
       "Carrier lost"},
      {"the caller is idle", "InactivityTimeout 12", [](HeadlessDoor&) {}, 4,
       "Maximum user inactivity time has elapsed", "inactivity time limit exceeded"},
      {"SIGTERM", "InactivityTimeout 200", [](HeadlessDoor& door) { door.caller().signal_door(SIGTERM); },
       128 + SIGTERM, "", "Exiting door"},
  };
  for (const char* driver : {"KESTRIX_FOSSIL=on", "KESTRIX_FOSSIL=off"})
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + driver);
    HeadlessDoor door;
    door.bbs().set_line("TARNWELL.CFG", 6, c.inactivity);
    door.start({driver});
    ASSERT_TRUE(door.serving()) << door.caller().received();
    RawAttacher attacher(door.socket());
    ASSERT_TRUE(attacher.connected());
    attacher.send(RawAttacher::kHello, std::string{1, 1});  // version 1, to attach
    ASSERT_TRUE(attacher.wait_for_frame(RawAttacher::kPage));
    attacher.send(RawAttacher::kKeys, std::string{0x00, 0x24});  // Alt-J
    ASSERT_TRUE(attacher.wait_for_frame(RawAttacher::kRunShell)) << "the door asks for the shell";
    ASSERT_TRUE(door.caller().wait_for("Please wait a moment", kWaitMs)) << door.caller().received();
    const size_t waited_at = door.caller().received().size();

    c.end(door);
    EXPECT_EQ(door.caller().wait_exit(30000), c.errorlevel);
    EXPECT_TRUE(attacher.wait_for_frame(RawAttacher::kEnded)) << "the attacher hears that the door ended";
    if (*c.caller_sees) {
      door.caller().read_until_gone(2000);
      EXPECT_THAT(door.caller().received().substr(waited_at), HasSubstr(c.caller_sees));
    }
    const std::vector<std::string> log = door.bbs().log_texts();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
      return line.find(c.log_says) != std::string::npos;
    })) << c.log_says;
    EXPECT_FALSE(std::filesystem::exists(door.socket()));
  }
}

// The door that ends while the sysop's shell runs in the attaching terminal
// says so there at once; the shell is the sysop's and goes on until left.
TEST(ConsoleAttach, ADoorEndingWhileTheSysopsShellRunsIsSaidInIt) {
  ASSERT_TRUE(console_test::tmux_available()) << "tmux is not installed (scripts/install-packages installs it)";
  HeadlessDoor door;
  door.start();
  ASSERT_TRUE(door.serving()) << door.caller().received();
  auto pane = sysop_pane(door);
  ASSERT_TRUE(attach_in(*pane)) << pane->capture(false);
  pane->press("M-j");
  ASSERT_TRUE(pane_shows(*pane, "here for you; leave it to go back to the door.")) << pane->capture(false);
  door.caller().hang_up();
  EXPECT_EQ(door.caller().wait_exit(), 1) << "carrier lost, with the shell still running";
  EXPECT_TRUE(pane_shows(*pane, "*** The door on node 2 has ended. Leave the program to end the attach. ***", 50))
      << pane->capture(false, 50);
  pane->type("echo STILL-$((6*7))\n");
  EXPECT_TRUE(pane_shows(*pane, "STILL-42", 50)) << pane->capture(false, 50);
  pane->type("exit\n");
  int status = -1;
  ASSERT_TRUE(attacher_ended(*pane, &status)) << pane->capture(false, 50);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(pane_shows(*pane, "STILL-42\n$ exit\nThe door on node 2 has ended.", 50))
      << "the farewell comes below what the shell printed\n" << pane->capture(false, 50);
  EXPECT_TRUE(terminal_restored(*pane)) << pane->capture(false, 50);
}

TEST(ConsoleAttach, TheSocketGoesWithEveryEnding) {
  ASSERT_TRUE(console_test::tmux_available()) << "tmux is not installed (scripts/install-packages installs it)";
  static const struct {
    const char* name;
    void (*end)(HeadlessDoor&, TmuxPane&);
    int errorlevel;
  } cases[] = {
      {"the check ends", [](HeadlessDoor& door, TmuxPane&) { door.unlock(); }, 0},
      {"carrier is lost", [](HeadlessDoor& door, TmuxPane&) { door.caller().hang_up(); }, 1},
      {"SIGTERM", [](HeadlessDoor& door, TmuxPane&) { door.caller().signal_door(SIGTERM); }, 128 + SIGTERM},
      {"the sysop locks the caller out", [](HeadlessDoor&, TmuxPane& pane) { pane.press("M-l"); }, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessDoor door;
    door.start();
    ASSERT_TRUE(door.serving()) << door.caller().received();
    auto pane = sysop_pane(door);
    ASSERT_TRUE(attach_in(*pane)) << pane->capture(false);
    c.end(door, *pane);
    EXPECT_EQ(door.caller().wait_exit(), c.errorlevel);
    EXPECT_FALSE(std::filesystem::exists(door.socket()));
    int status = -1;
    EXPECT_TRUE(attacher_ended(*pane, &status)) << pane->capture(false, 50);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(pane_shows(*pane, "has ended", 50) || pane_shows(*pane, "closed its console", 50));
  }
}

TEST(ConsoleAttach, AKilledDoorsSocketIsReplacedAndOthersAreKeptOut) {
  ASSERT_TRUE(console_test::tmux_available()) << "tmux is not installed (scripts/install-packages installs it)";
  HeadlessDoor killed;
  killed.start();
  ASSERT_TRUE(killed.serving());
  killed.caller().signal_door(SIGKILL);
  killed.caller().wait_exit();
  ASSERT_TRUE(std::filesystem::exists(killed.socket())) << "SIGKILL leaves the socket behind";

  // The next door on the node, in the same run directory, replaces it.
  HeadlessDoor door(killed.runtime());
  door.start();
  ASSERT_TRUE(door.serving());
  auto pane = sysop_pane(door);
  ASSERT_TRUE(attach_in(*pane)) << pane->capture(false);

  // Another user cannot reach the socket. Without a second user to be, the
  // uid check itself is tested with a faked peer (console_server_test).
  if (geteuid() == 0) {
    const pid_t child = fork();
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", door.socket().c_str());
      _exit(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 1) << "nobody connected to root's door";
  }
  pane->press("M-h");
  EXPECT_EQ(door.caller().wait_exit(), 2);
}

}  // namespace
}  // namespace e2e
