// The example doors tried through kestrix-run, as their authors would try
// them: One-Liners (C++) and Guess (C), each for a caller let in and one
// turned away on each kind of line, the wall shared by several nodes at
// once, and what callers wrote shown safely.
#include <signal.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pocket_bbs.h"

namespace pocket {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const char* const kLineKinds[] = {"stdio", "socket", "tcp"};

std::string read_from(const std::string& path) {
  std::string bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
  std::fclose(file);
  return bytes;
}

// A door's directory: its files as the example ships them, the
// configuration with the test's own keys added.
class DoorDirectory : public Scratch {
 public:
  DoorDirectory(const std::string& example, const std::vector<std::string>& files, const std::string& config,
                const std::string& extra_keys) {
    for (const std::string& name : files) write(name, read_from(std::string(KESTRIX_EXAMPLES_DIR) + "/" + example + "/" + name));
    // No probe: nobody answers a terminal's questions here.
    write(config, read_from(std::string(KESTRIX_EXAMPLES_DIR) + "/" + example + "/" + config) +
                      "CallerCharset CP437\n" + extra_keys);
  }
  std::string script(const std::string& name, const std::string& steps) const {
    write(name, steps);
    return file(name);
  }
};

std::vector<std::string> trial(const std::string& io, const std::vector<std::string>& options, const std::string& script,
                               const std::vector<std::string>& door) {
  std::vector<std::string> arguments = {"--io", io, "--dropfile", "door.sys", "--script", script};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back("--");
  arguments.insert(arguments.end(), door.begin(), door.end());
  return arguments;
}

class OneLiners : public DoorDirectory {
 public:
  explicit OneLiners(const std::string& keys = "")
      : DoorDirectory("oneliners", {"ONELINER.ANS", "ONELINER.ASC", "WALLMENU.ANS", "WALLMENU.ASC"}, "ONELINER.CFG",
                      keys) {}
  std::vector<std::string> door() const { return {ONELINERS_PATH, file("ONELINER.CFG")}; }
  std::string wall() const { return read("ONELINER.TXT"); }
};

std::string add_lines_script(const std::vector<std::string>& texts) {
  std::string steps = "expect Your choice:\n";
  for (const std::string& text : texts) steps += "send A\nexpect > \nsend " + text + "\\r\nexpect Your choice:\n";
  return steps + "send Q\n";
}

TEST(OneLinersThroughKestrixRun, AMemberAddsALineAndAGuestIsTurnedAwayOnEachKindOfLine) {
  for (const char* io : kLineKinds) {
    SCOPED_TRACE(io);
    OneLiners door;
    const std::string script = door.script("member.script", add_lines_script({std::string("Hello over ") + io}));
    const Trial member = run_trial(door.path(), trial(io, {"--name", "Nora Newcomer", "--security", "20"}, script, door.door()));
    EXPECT_EQ(member.exit_code, 0) << member.report;
    EXPECT_THAT(member.screen, HasSubstr("Nobody has written here yet."));
    EXPECT_THAT(member.screen, HasSubstr(std::string("Nora Newcomer: Hello over ") + io));
    EXPECT_THAT(member.screen, HasSubstr("Thanks for dropping by, Nora Newcomer!"));
    EXPECT_EQ(door.wall(), std::string("Nora Newcomer: Hello over ") + io + "\n");
    EXPECT_THAT(member.report, HasSubstr("the door ended with errorlevel 0"));
    EXPECT_THAT(member.report, HasSubstr("DOOR.SYS: changed by the door"));

    const Trial guest = run_trial(door.path(), trial(io, {"--name", "Guest", "--security", "5"}, script, door.door()));
    EXPECT_EQ(guest.exit_code, 2) << guest.report;
    EXPECT_THAT(guest.screen, HasSubstr("The wall is for members only."));
    EXPECT_THAT(guest.report, HasSubstr("the door ended with errorlevel 2"));
    EXPECT_EQ(door.wall(), std::string("Nora Newcomer: Hello over ") + io + "\n");
  }
}

// What other callers wrote (or what a damaged wall holds) never drives the
// caller's terminal or the door's colour codes, and only the last lines
// are shown.
TEST(OneLinersThroughKestrixRun, ShowsOnlyTheLastLinesAndWhatTheyHoldAsPlainText) {
  OneLiners door("WallLines 3\n");
  door.write("ONELINER.TXT",
             "Old Timer: the first line\nOld Timer: the second line\nMallory: \x1b[2J cleared?\n"
             "Eve: `bright red on blue` and @\x4f colours\nZed: a last line without its end");
  const std::string script = door.script("reader.script", "expect Your choice:\nsend Q\n");
  const Trial run = run_trial(door.path(), trial("stdio", {"--security", "20"}, script, door.door()));
  EXPECT_EQ(run.exit_code, 0) << run.report;
  EXPECT_THAT(run.screen, Not(HasSubstr("the first line")));
  EXPECT_THAT(run.screen, Not(HasSubstr("the second line")));
  EXPECT_THAT(run.screen, HasSubstr("Mallory:  [2J cleared?"));
  EXPECT_THAT(run.screen, HasSubstr("Eve: `bright red on blue` and @O colours"));
  EXPECT_THAT(run.screen, HasSubstr("Zed: a last line without its end"));
}

// Eight nodes at once, each adding its lines as fast as the door takes them:
// every line arrives once and whole.
TEST(OneLinersThroughKestrixRun, SeveralNodesAddingAtOnceLoseAndTearNoLine) {
  constexpr int kNodes = 8, kLinesEach = 20;
  OneLiners door;
  door.write("ONELINER.TXT", "Sysop: the wall is open\n");
  std::vector<std::unique_ptr<TrialProcess>> nodes;
  std::vector<std::string> expected = {"Sysop: the wall is open"};
  for (int node = 1; node <= kNodes; ++node) {
    std::vector<std::string> texts;
    for (int i = 1; i <= kLinesEach; ++i) {
      texts.push_back("node " + std::to_string(node) + " line " + std::to_string(i) + " " + std::string(40, 'a' + node));
      expected.push_back("Caller " + std::to_string(node) + ": " + texts.back());
    }
    const std::string script = door.script("node" + std::to_string(node) + ".script", add_lines_script(texts));
    nodes.push_back(std::make_unique<TrialProcess>(
        door.path(),
        trial("stdio", {"--node", std::to_string(node), "--name", "Caller " + std::to_string(node), "--security", "20"},
              script, door.door())));
  }
  for (auto& node : nodes) {
    const Trial run = node->wait(90);
    EXPECT_EQ(run.exit_code, 0) << run.report;
  }
  std::vector<std::string> lines;
  const std::string wall = door.wall();
  for (size_t at = 0; at < wall.size();) {
    const size_t end = wall.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "the wall ends inside a line";
    lines.push_back(wall.substr(at, end - at));
    at = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
}

class Guess : public DoorDirectory {
 public:
  explicit Guess(const std::string& keys)
      : DoorDirectory("guess", {"GUESS.ANS", "GUESS.ASC"}, "GUESS.CFG", "Seed 4242\n" + keys) {}
  std::vector<std::string> door() const { return {GUESS_PATH, file("GUESS.CFG")}; }
};

// The door's own generator, so the test knows the number it picks first.
unsigned long first_number(unsigned long seed) {
  unsigned long x = seed & 0xFFFFFFFFul;
  x ^= (x << 13) & 0xFFFFFFFFul;
  x ^= x >> 17;
  x ^= (x << 5) & 0xFFFFFFFFul;
  return 1 + x % 100;
}

TEST(GuessThroughKestrixRun, AMemberFindsTheNumberOrRunsOutAndAGuestIsTurnedAwayOnEachKindOfLine) {
  const unsigned long secret = first_number(4242);
  const std::string wrong = std::to_string(secret == 1 ? 2 : secret - 1);
  for (const char* io : kLineKinds) {
    SCOPED_TRACE(io);
    Guess door("Tries 2\n");
    const std::string finds = door.script(
        "finds.script", "expect Guess 1:\nsend " + wrong + "\\r\nexpect Guess 2:\nsend " + std::to_string(secret) +
                            "\\r\nexpect (Y/N)\nsend N\n");
    const Trial found = run_trial(door.path(), trial(io, {"--security", "20"}, finds, door.door()));
    EXPECT_EQ(found.exit_code, 0) << found.report;
    EXPECT_THAT(found.screen, HasSubstr(secret == 1 ? "Lower." : "Higher."));
    EXPECT_THAT(found.screen, HasSubstr(std::to_string(secret) + " it is, in 2 tries!"));

    const std::string misses = door.script(
        "misses.script", "expect Guess 1:\nsend " + wrong + "\\r\nexpect Guess 2:\nsend " + wrong + "\\r\nexpect (Y/N)\nsend N\n");
    const Trial missed = run_trial(door.path(), trial(io, {"--security", "20"}, misses, door.door()));
    EXPECT_EQ(missed.exit_code, 10) << missed.report;
    EXPECT_THAT(missed.screen, HasSubstr("Out of tries: it was " + std::to_string(secret) + "."));
    EXPECT_THAT(missed.report, HasSubstr("the door ended with errorlevel 10"));

    const Trial guest = run_trial(door.path(), trial(io, {"--security", "5"}, misses, door.door()));
    EXPECT_EQ(guest.exit_code, 2) << guest.report;
    EXPECT_THAT(guest.screen, HasSubstr("The game is for members only."));
  }
}

// Without a script, what standard input brings is typed: all of it, even
// what came before the door was ready to read.
TEST(GuessThroughKestrixRun, WhatStandardInputBringsIsTypedOnEachKindOfLine) {
  const unsigned long secret = first_number(4242);
  for (const char* io : kLineKinds) {
    SCOPED_TRACE(io);
    Guess door("");
    const Trial run = run_trial(door.path(), {"--io", io, "--security", "20", "--", GUESS_PATH, door.file("GUESS.CFG")},
                                std::to_string(secret) + "\rN");
    EXPECT_EQ(run.exit_code, 0) << run.report;
    EXPECT_THAT(run.screen, HasSubstr(std::to_string(secret) + " it is, in 1 try!"));
  }
}

// Hanging up is the end of the call for the door: a socket's end of file
// (carrier lost, errorlevel 1), a pty's hang-up and its SIGHUP.
TEST(GuessThroughKestrixRun, TheCallerHangingUpIsCarrierLostToTheDoor) {
  static const struct {
    const char* io;
    int errorlevel;
  } cases[] = {{"stdio", 128 + SIGHUP}, {"socket", 1}, {"tcp", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.io);
    Guess door("");
    const Trial run =
        run_trial(door.path(), {"--io", c.io, "--timeout", "1", "--security", "20", "--", GUESS_PATH, door.file("GUESS.CFG")});
    EXPECT_EQ(run.exit_code, c.errorlevel) << run.report;
    EXPECT_THAT(run.report, HasSubstr("The caller hung up: the time-out, after 1 s."));
  }
}

// A door that ignores the hang-up is not waited for once kestrix-run is
// told twice to stop.
TEST(KestrixRunEndings, ASecondTerminationSignalEndsADoorThatIgnoresTheHangUp) {
  Scratch node;
  TrialProcess trial(node.path(), {"--io", "socket", "--", "/bin/sh", "-c", "trap '' HUP TERM; echo ready >&3; sleep 60"});
  const auto started = std::chrono::steady_clock::now();
  while (!trial.screen_shows("ready") && std::chrono::steady_clock::now() - started < std::chrono::seconds(10))
    usleep(10000);
  trial.signal(SIGTERM);
  usleep(100000);
  trial.signal(SIGTERM);
  // Well inside the hang-up's own grace, after which kestrix-run would
  // signal the door by itself.
  const Trial run = trial.wait(5);
  EXPECT_EQ(run.exit_code, 128 + SIGKILL) << run.report;
  EXPECT_THAT(run.report, Not(HasSubstr("[killed: timed out]")));
  EXPECT_THAT(run.report, HasSubstr("the door was ended by signal 9"));
  EXPECT_THAT(run.report, HasSubstr("The caller hung up: kestrix-run's signal 15."));
}

}  // namespace
}  // namespace pocket
