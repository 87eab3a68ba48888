// The pocket BBS's parts that need no door: placeholders, drop-file layouts,
// the line diff, the caller's side of telnet and the caller's script.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tools/kestrix-run/bbs_presets.h"
#include "tools/kestrix-run/caller_script.h"
#include "tools/kestrix-run/dropfile_layouts.h"
#include "tools/kestrix-run/line_diff.h"
#include "tools/kestrix-run/placeholders.h"
#include "tools/kestrix-run/telnet_caller.h"

namespace kestrix_run {
namespace {

using ::testing::ElementsAre;

// Each field has a value of its own, so a placeholder wired to the wrong field shows up in the
// expanded text. The path is the directory followed by the name, and 2700 seconds are the same 45
// minutes.
PlaceholderValues sample_values() {
  PlaceholderValues v;
  v.dropfile_path = "/bbs/node3/DOOR.SYS";
  v.dropfile_name = "DOOR.SYS";
  v.dropfile_dir = "/bbs/node3/";
  v.node = "3";
  v.socket = "7";
  v.server_port = "2300";
  v.minutes = "45";
  v.seconds = "2700";
  v.line = "fd:7,telnet";
  return v;
}

TEST(KestrixRunPlaceholders, EachBbsExpandsOnlyItsOwnWords) {
  // A word that belongs to another style must come out untouched: Synchronet leaves {node} and its
  // unknown %z alone, and Enigma leaves {socket} and {line}, though the plain style expands
  // {line}. Letter case counts as well: %n is the directory for Synchronet, while %N is the node
  // for WWIV and Mystic. A doubled percent sign ends as one.
  static const struct {
    Placeholders style;
    const char* text;
    const char* expanded;
  } cases[] = {
      {Placeholders::kSynchronet, "-d %f -n %# -s %H", "-d /bbs/node3/DOOR.SYS -n 3 -s 7"},
      {Placeholders::kSynchronet, "%n %t 100%%", "/bbs/node3/ 2700 100%"},
      {Placeholders::kSynchronet, "{node} %z", "{node} %z"},
      {Placeholders::kEnigma, "{dropFilePath} {node} {srvPort}", "/bbs/node3/DOOR.SYS 3 2300"},
      {Placeholders::kEnigma, "{socket} {line}", "{socket} {line}"},
      {Placeholders::kWwiv, "-d %R -n %N %I", "-d /bbs/node3/DOOR.SYS -n 3 /bbs/node3/"},
      {Placeholders::kMystic, "-d %P -n %N -s %0", "-d /bbs/node3/ -n 3 -s 7"},
      {Placeholders::kPlain, "--line={line} {minutes}{dropFile}", "--line=fd:7,telnet 45DOOR.SYS"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(expand_placeholders(c.text, c.style, sample_values()), c.expanded) << c.text;
}

// A caller on node 3 of the named BBS, ready to be written into drop files. The context points at
// this object's own trial, so a test may change the trial afterwards and the next drop file
// follows. A copied Layout would still point at the trial of the one it was copied from.
struct Layout {
  Trial trial;
  const Preset* preset;
  DropContext context;
  // The name must be one that find_preset knows, because the preset is read at once for its rate.
  // A socket of -1 stands for a door on stdio.
  explicit Layout(const char* bbs, int socket = -1) : preset(find_preset(bbs)) {
    trial.caller.name = "Nora Newcomer";
    trial.caller.alias = "nora";
    trial.caller.minutes = 45;
    trial.caller.record = 12;
    trial.caller.birth_date = "05-05-95";
    trial.board.node = 3;
    trial.board.rate = preset->rate;  // as kestrix-run settles it
    context = DropContext{&trial, preset, "/bbs/node3/", socket, 0};
  }
  // Splitting drops the line ends, so tests of CR LF against LF must look at dropfile_text itself.
  std::vector<std::string> lines(const char* kind) const { return split_lines(dropfile_text(kind, context)); }
};

TEST(KestrixRunLayouts, DoorSysHasItsFiftyTwoLinesWithTheCallersFieldsInPlace) {
  const Layout layout("plain");
  const std::vector<std::string> lines = layout.lines("door.sys");
  // An assertion rather than an expectation, since the loop below indexes into the lines.
  ASSERT_EQ(lines.size(), 52u);
  static const struct {
    size_t line;
    const char* text;
  } fields[] = {{1, "COM1:"}, {2, "38400"}, {4, "3"}, {10, "Nora Newcomer"}, {18, "2700"}, {19, "45"},
                {20, "GR"},   {26, "12"},   {32, "05-05-95"}, {33, "/bbs/node3/"}, {36, "nora"}};
  for (const auto& f : fields) EXPECT_EQ(lines[f.line - 1], f.text) << "line " << f.line;
  EXPECT_NE(dropfile_text("door.sys", layout.context).find("\r\n"), std::string::npos);
}

TEST(KestrixRunLayouts, EachBbsWritesItsOwnNamesLineEndsAndComPort) {
  const Layout wwiv("wwiv");
  EXPECT_EQ(dropfile_name("door.sys", wwiv.context), "door.sys");
  // No colon here, unlike the "COM1:" that the plain preset writes.
  EXPECT_EQ(wwiv.lines("door.sys")[0], "COM1");
  EXPECT_EQ(dropfile_text("door.sys", wwiv.context).find('\r'), std::string::npos);
  // BBSDEV.DRP is CR LF whatever the BBS does elsewhere.
  EXPECT_NE(dropfile_text("bbsdev.drp", wwiv.context).find("\r\n"), std::string::npos);
  const Layout synchronet("synchronet");
  EXPECT_EQ(dropfile_name("door32.sys", synchronet.context), "DOOR32.SYS");
}

TEST(KestrixRunLayouts, DorinfoIsNamedAfterTheNodeAsEachBbsCountsThem) {
  // The plain preset puts one character in the name: 12 gives C, counting A as 10, and 36, one
  // past Z, falls back to 1. Enigma writes 0 for node 10 and goes on with a small a for 11, and
  // Mystic's node 7 still gets 1.
  static const struct {
    const char* bbs;
    int node;
    const char* name;
  } cases[] = {{"plain", 1, "DORINFO1.DEF"}, {"plain", 12, "DORINFOC.DEF"}, {"plain", 36, "DORINFO1.DEF"},
               {"enigma", 10, "DORINFO0.DEF"}, {"enigma", 11, "DORINFOa.DEF"}, {"mystic", 7, "DORINFO1.DEF"}};
  for (const auto& c : cases) {
    Layout layout(c.bbs);
    // This reaches the name because the context holds a pointer to the trial, not a copy of it.
    layout.trial.board.node = c.node;
    EXPECT_EQ(dropfile_name("dorinfo", layout.context), c.name) << c.bbs << " node " << c.node;
  }
}

TEST(KestrixRunLayouts, TheConnectionFieldsSayWhatTheDoorInherits) {
  const Layout on_stdio("plain"), on_socket("plain", 3);
  const std::vector<std::string> stdio_door32 = on_stdio.lines("door32.sys");
  const std::vector<std::string> socket_door32 = on_socket.lines("door32.sys");
  ASSERT_EQ(stdio_door32.size(), 11u);
  // The first line is the kind of connection and the second its handle: 0 and -1 on stdio, 2 and
  // the descriptor 3 on a socket.
  EXPECT_EQ(stdio_door32[0] + " " + stdio_door32[1], "0 -1");
  EXPECT_EQ(socket_door32[0] + " " + socket_door32[1], "2 3");
  EXPECT_EQ(on_socket.lines("bbsdev.drp")[1], "socket");
  EXPECT_EQ(on_socket.lines("bbsdev.drp")[2], "3");
  // Without a socket the handle's line stays in place but empty, so the lines after it keep their
  // numbers.
  EXPECT_EQ(on_stdio.lines("bbsdev.drp")[2], "");
  EXPECT_EQ(on_stdio.lines("bbsdev.drp").size(), 19u);
  // The single name "Nora Newcomer" is split at the space into two lines and put in capitals.
  EXPECT_EQ(on_stdio.lines("dorinfo")[6], "NORA");
  EXPECT_EQ(on_stdio.lines("dorinfo")[7], "NEWCOMER");
}

TEST(KestrixRunLineDiff, ReportsChangedAddedAndRemovedLinesWithTheirNumbers) {
  // A changed line counts as two changes, the old text removed and the new text added, so b to B
  // and the extra e make three.
  const std::vector<LineChange> changes = diff_lines({"a", "b", "c", "d"}, {"a", "B", "c", "d", "e"});
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_FALSE(changes[0].added);
  EXPECT_EQ(changes[0].line, 2u);
  EXPECT_EQ(changes[0].text, "b");
  EXPECT_TRUE(changes[1].added);
  EXPECT_EQ(changes[1].text, "B");
  EXPECT_TRUE(changes[2].added);
  // An added line carries its number in the second list; the first has only four lines.
  EXPECT_EQ(changes[2].line, 5u);
  EXPECT_TRUE(diff_lines({"same"}, {"same"}).empty());
  EXPECT_THAT(split_lines("one\r\ntwo\nthree"), ElementsAre("one", "two", "three"));
}

// Builds the string byte by byte, so the zeros in telnet commands stay in it; a string made from a
// literal would end at the first one.
std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int v : values) text += static_cast<char>(v);
  return text;
}

// In telnet 255 opens a command, 253 is DO, 251 WILL and 252 WONT. The caller answers DO with WILL
// or WONT, and WILL with DO. Agreeing to report the window also sends its size at once, each
// number in two bytes with the high one first: 0 80 and 0 25.
TEST(KestrixRunTelnet, AnswersTheDoorsRequestsOnceAndKeepsCommandsOutOfTheData) {
  static const struct {
    const char* what;
    std::string wire;
    std::string data;
    std::string replies;
  } cases[] = {
      {"binary agreed both ways", bytes({255, 253, 0, 255, 251, 0}), "", bytes({255, 251, 0, 255, 253, 0})},
      {"the door's echo taken", bytes({255, 251, 1}), "", bytes({255, 253, 1})},
      {"our echo refused", bytes({255, 253, 1}), "", bytes({255, 252, 1})},
      {"a repeated request unanswered", bytes({255, 253, 3, 255, 253, 3}), "", bytes({255, 251, 3})},
      {"the window reported", bytes({255, 253, 31}), "", bytes({255, 251, 31, 255, 250, 31, 0, 80, 0, 25, 255, 240})},
      {"IAC IAC is one 0xFF", bytes({'a', 255, 255, 'b'}), bytes({'a', 255, 'b'}), ""},
      {"CR NUL is CR", bytes({'x', '\r', 0, 'y'}), "x\ry", ""},
      {"NOP leaves no trace", bytes({'a', 255, 241, 'b'}), "ab", ""},
  };
  for (const auto& c : cases) {
    // A new caller for each case, because it remembers what it has already answered.
    TelnetCaller caller("ansi-bbs", 80, 25);
    std::string data, replies;
    caller.receive(reinterpret_cast<const uint8_t*>(c.wire.data()), c.wire.size(), &data, &replies);
    EXPECT_EQ(data, c.data) << c.what;
    EXPECT_EQ(replies, c.replies) << c.what;
  }
}

TEST(KestrixRunTelnet, TellsItsTerminalTypeWhenAskedAlsoAcrossReads) {
  TelnetCaller caller("ansi-bbs", 80, 25);
  std::string data, replies;
  const std::string wire = bytes({255, 253, 24, 255, 250, 24, 1, 255, 240});
  // One byte per call cuts each command across reads, so the caller must keep its place between
  // them. The replies gather in one string over all the calls.
  for (char c : wire) caller.receive(reinterpret_cast<const uint8_t*>(&c), 1, &data, &replies);
  EXPECT_EQ(replies, bytes({255, 251, 24}) + bytes({255, 250, 24, 0}) + "ansi-bbs" + bytes({255, 240}));
  EXPECT_EQ(data, "");
}

TEST(KestrixRunScript, ParsesItsStepsAndNamesTheLineAtFault) {
  std::vector<ScriptStep> steps;
  std::string error;
  // The comment and the blank line make no steps, which leaves four. The script holds a backslash
  // and an r, which the parser turns into a real carriage return.
  ASSERT_TRUE(parse_script("# a caller\nexpect Name?\nsend Nora\\r\n\nwait 0.5\nhangup\n", &steps, &error)) << error;
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[1].text, "Nora\r");
  EXPECT_EQ(steps[2].seconds, 0.5);
  static const struct {
    const char* script;
    const char* error;
  } faults[] = {{"send ok\nshout loud\n", "script line 2: \"shout\" is none of"},
                {"wait soon\n", "script line 1: wait needs a number of seconds"},
                {"send \\q\n", "script line 1: unknown escape \\q"},
                {"send \\x4\n", "script line 1: \\x needs two hexadecimal digits"},
                {"expect\n", "script line 1: expect needs a text"}};
  for (const auto& f : faults) {
    std::vector<ScriptStep> ignored;
    EXPECT_FALSE(parse_script(f.script, &ignored, &error)) << f.script;
    // Only the start of the message is compared. The error string is shared by the cases, so a
    // failure must replace the old message rather than add to it.
    EXPECT_EQ(error.rfind(f.error, 0), 0u) << error;
  }
}

TEST(KestrixRunScript, TypesOnlyAfterWhatItExpectsAndGivesUpAfterItsTimeout) {
  CallerScript script({{ScriptStep::Kind::kExpect, "Name?", 0}, {ScriptStep::Kind::kSend, "Nora\r", 0},
                       {ScriptStep::Kind::kTimeout, "", 2}, {ScriptStep::Kind::kExpect, "Bye", 0}});
  std::string typed;
  bool hang_up = false;
  // The result is the moment the script next needs attention: with no timeout set yet, the first
  // expect gives up at 30.
  EXPECT_EQ(script.advance(0, &typed, &hang_up), 30);
  EXPECT_EQ(typed, "");
  // The prompt arrives in two pieces, and the script must find "Name?" across the join.
  script.seen("Your Na");
  script.seen("me? ");
  script.advance(1, &typed, &hang_up);
  EXPECT_EQ(typed, "Nora\r");
  // The timeout of 2 now applies, and the expect for "Bye" began at 1, so it gives up at 1 + 2 =
  // 3. Asking again at the same moment must not move that.
  EXPECT_EQ(script.advance(1, &typed, &hang_up), 3);
  script.advance(3, &typed, &hang_up);
  EXPECT_TRUE(hang_up);
  EXPECT_EQ(script.failed_expect(), "Bye");
}

}  // namespace
}  // namespace kestrix_run
