// The log as a sysop reads it: many nodes sharing one file lose and tear
// no line, a line can name its node, and what a caller typed never runs in
// the sysop's terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>

#include "bbs_fixture.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Splits at CR LF only, so a lone CR or LF stays inside its line, where the session line pattern
// below refuses it.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(text.substr(start, at - start));
  // The mark keeps an unfinished last line from passing as a whole one: "a\r\nb" gives "a" and
  // "b[no line end]". A session text carrying it no longer equals the expected text, so its count
  // falls short.
  if (start < text.size()) lines.push_back(text.substr(start) + "[no line end]");
  return lines;
}

// The caret form is the control byte plus 0x40: 0x1b shows as ^[ and 0x07 as ^G. The raw bytes are
// searched for in the whole file, and the escaped text among the parsed log entries.
TEST(Log, ShowsControlCharactersInCallerTextEscaped) {
  static const struct {
    const char* name;  // as DOOR.SYS gives it
    const char* shown;  // as the log shows it, the name proper-cased
  } cases[] = {
      {"Jane\x1b]0;owned\x07 Caller", "Jane^[]0;owned^G Caller entering door"},
      {"Jane\x1b]52;c;ZWNobyBoaQ==\x07", "Jane^[]52;c;zwnobyboaq==^G entering door"},
      {"\x1b[2JJane", "^[[2jjane entering door"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    BbsDirectory bbs;
    bbs.set_line("DOOR.SYS", 10, c.name);
    const DoorRun run = bbs.run();
    const std::string log = bbs.read("TARNWELL.LOG");
    EXPECT_THAT(log, Not(HasSubstr("\x1b"))) << "no escape byte reaches the log";
    EXPECT_THAT(log, Not(HasSubstr("\x07")));
    EXPECT_THAT(bbs.log_texts(), ::testing::Contains(std::string(c.shown))) << log;
  }
}

// DOOR.SYS line 4 is the node.
void on_node(BbsDirectory& bbs, int node) { bbs.set_line("DOOR.SYS", 4, std::to_string(node)); }

// Both boards run as node 7 and differ only in the LogNodeNumber line, so the prefix can come from
// nothing else. ElementsAre also fixes the number and order of the entries.
TEST(Log, NamesTheNodeOnEachLineWhenAsked) {
  BbsDirectory plain;
  on_node(plain, 7);
  plain.run();
  EXPECT_EQ(plain.log_texts().front(), "Jane Caller entering door") << "the default keeps the old format";

  BbsDirectory shared;
  on_node(shared, 7);
  shared.add_line("TARNWELL.CFG", "LogNodeNumber");
  shared.run();
  EXPECT_THAT(shared.log_texts(), ::testing::ElementsAre("[Node 7] Jane Caller entering door",
                                                         "[Node 7] User checks out fine!",
                                                         "[Node 7] Exiting door with errorlevel 0"));
}

// 400 sessions on 40 nodes, 40 at a time, all appending to one log.
TEST(Log, FortyNodesSharingOneLogLoseAndTearNoLine) {
  constexpr int kNodes = 40;
  constexpr int kRounds = 10;
  TempDir shared;
  const std::string log_path = shared.file("SHARED.LOG");
  std::vector<std::unique_ptr<BbsDirectory>> nodes;
  for (int node = 1; node <= kNodes; ++node) {
    // Each node keeps its own directory, drop file and configuration; the log is the one file they
    // are all pointed at.
    nodes.push_back(std::make_unique<BbsDirectory>());
    nodes.back()->set_line("TARNWELL.CFG", 3, "LogFileName " + log_path);
    nodes.back()->add_line("TARNWELL.CFG", "LogNodeNumber");
    on_node(*nodes.back(), node);
  }
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<DoorProcess>> running;
    // All forty are started before the first wait; waiting inside this loop would run them one by
    // one and test no sharing. If the assertion below fails, the test returns and the DoorProcess
    // destructors kill the doors still running.
    for (int node = 1; node <= kNodes; ++node) running.push_back(nodes[node - 1]->start());
    for (auto& door : running) ASSERT_EQ(door->wait().exit_code, 0);
  }

  // The hour is padded with a space, as in ">  9:05:07  [Node 7] User checks out fine!", which
  // yields node 7 and the text after the bracket.
  const std::regex line_form(R"(> [ 12]\d:\d\d:\d\d  \[Node (\d+)\] (.*))");
  const std::vector<std::string> expected_texts = {"Jane Caller entering door", "User checks out fine!",
                                                   "Exiting door with errorlevel 0"};
  std::map<int, std::map<std::string, int>> seen;
  int headers = 0, blanks = 0;
  // Every line has to be blank, a session header or a node's entry; whatever fits none of these is
  // reported as torn.
  for (const std::string& line : split_lines(shared.read("SHARED.LOG"))) {
    std::smatch parts;
    if (line.empty()) {
      ++blanks;
    } else if (line.rfind("----------  ", 0) == 0 && line.find(", Tarnwell v1.00") == line.size() - 16) {
      ++headers;
    } else if (std::regex_match(line, parts, line_form)) {
      ++seen[std::stoi(parts[1])][parts[2]];
    } else {
      ADD_FAILURE() << "torn line: " << line;
    }
  }
  // One header and one blank line per session: 40 nodes times 10 rounds makes 400 of each.
  EXPECT_EQ(headers, kNodes * kRounds);
  EXPECT_EQ(blanks, kNodes * kRounds);
  for (int node = 1; node <= kNodes; ++node) {
    // A text that never appeared is created here with count 0, so a lost line fails against 10
    // just as a doubled one does.
    for (const std::string& text : expected_texts) EXPECT_EQ(seen[node][text], kRounds) << "node " << node << ": " << text;
  }
}

}  // namespace
}  // namespace e2e
