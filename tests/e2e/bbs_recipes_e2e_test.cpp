// The README's recipes for the BBSes checked on real installs: Synchronet,
// ENiGMA½ and WWIV 5. Each run installs the recipe's example directory as
// the README says, puts the drop files there exactly as that BBS wrote them
// (tests/data/dropfiles/real/: LF and mixed line ends, DOOR32 comm type 0
// and type 2 with a passthru handle, ENiGMA's DORINFO, WWIV's six files),
// and starts the door as that BBS starts one: the recipe's command line with
// the BBS's macros expanded, in the directory the BBS uses, with its
// environment, the caller on its kind of line. Callers are let in and
// denied by every field the BBS's files carry, each list entry written in
// another form than the drop file's.
#include <termios.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bbs_launch.h"
#include "recipe_install.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;

// What a denial by each list shows and logs.
struct ListOutcome {
  const char* list;
  int errorlevel;
  const char* shown;
  const char* log_text;
};
constexpr ListOutcome kOutcomes[] = {
    {"PHONES.TXT", 2, "Calls from this number are refused.", "**** User denied access due to phone number ****"},
    {"BIRTHDAY.TXT", 3, "This birth date may not log on here.", "**** User denied access due to birthdate ****"},
    {"NAMES.TXT", 4, "This user name may not log on here.", "**** User denied access due to user name ****"},
};

struct Scenario {
  std::string name;
  std::vector<std::pair<std::string, std::string>> added;  // list, line the sysop adds
  const ListOutcome* denied;                               // null: let in
};

Scenario let_in(std::vector<std::pair<std::string, std::string>> added = {}) {
  return {"let in", std::move(added), nullptr};
}

Scenario denied_by(const std::string& field, const char* list, const std::string& entry) {
  const ListOutcome* outcome = std::find_if(std::begin(kOutcomes), std::end(kOutcomes),
                                            [&](const ListOutcome& o) { return std::string(o.list) == list; });
  return {"denied by " + field + " (" + entry + ")", {{list, entry}}, outcome};
}

// How the BBS turns its command into the door's process.
enum class Starter {
  kBlankSeparated,  // the command line cut at its blanks (Synchronet)
  kBashC,           // /bin/bash -c "<command>" (WWIV)
  kEnigmaArgs,      // `cmd` and the quoted strings of the `args: [ ... ]` line
};

// A BBS as it installs and starts a door.
struct Bbs {
  const char* example;       // the example's directory
  const char* door_home;     // the door's directory, as the README names it
  const char* bbs_home;      // the BBS's root, as the drop files' paths have it
  const char* example_file;  // the BBS's own piece that holds the command; null: the README alone
  Starter starter;
  const char* directory;     // where it starts the door; null: the program's folder
  std::vector<std::string> environment;
  bool standard_error_on_pty;
  std::vector<std::pair<int, unsigned char>> pty_controls;
  int idle_socket_fd;        // a socket it passes on but relays itself; -1: none
  int socket_fd;             // the socket it hands over in socket mode
};

// The passthru socket is descriptor 15, as its DOOR32.SYS says; standard
// error is a pipe Synchronet reads (and sends on to the caller).
const Bbs kSynchronet = {"synchronet", "/sbbs/xtrn/tarnwell", "/sbbs", nullptr, Starter::kBlankSeparated,
                         "/sbbs/xtrn/tarnwell", {"SBBSNODE=/sbbs/node1/", "SBBSNNUM=1", "SBBSCTRL=/sbbs/ctrl/"},
                         false, {}, -1, 15};
// node-pty: every stream is the pty, in socket mode too.
const Bbs kEnigma = {"enigma", "/bbs/doors/tarnwell", "/bbs/enigma", "tarnwell-menu.hjson", Starter::kEnigmaArgs,
                     nullptr, {}, true, {}, -1, kSocketFd};
// forkpty, with the control characters WWIV leaves on it, and the caller's
// socket passed on as descriptor 6 while WWIV relays.
const Bbs kWwiv = {"wwiv", "/bbs/doors/tarnwell", "/bbs/wwiv", "chains-entry.json", Starter::kBashC, "/bbs/wwiv", {},
                   true, {{VINTR, 0x04}, {VEOF, 0x17}}, 6, kSocketFd};

struct Recipe {
  const char* name;
  const Bbs* bbs;
  std::string command;  // as the README (and the BBS's example file) write it
  std::vector<std::pair<std::string, std::string>> macros;      // the BBS's expansions
  std::vector<std::pair<std::string, std::string>> drop_files;  // real file, where under the BBS's root
  CallerLine line;
  const char* line_said;  // in the log: the line taken and who named it
  const char* caller;     // the name the caller is greeted with
  std::vector<Scenario> scenarios;
};

constexpr char kSbbsStdio[] = "/usr/local/bin/tarnwell -d %f -n %# --line stdio TARNWELL.CFG";
constexpr char kSbbsSocket[] = "/usr/local/bin/tarnwell -d %f -n %# -s %H --no-telnet TARNWELL.CFG";
constexpr char kEnigmaStdio[] =
    R"(args: [ "-d", "{dropFilePath}", "-n", "{node}", "--line", "stdio", "/bbs/doors/tarnwell/TARNWELL.CFG" ])";
constexpr char kEnigmaSocket[] =
    R"(args: [ "-d", "{dropFilePath}", "-n", "{node}", "--line", "connect:127.0.0.1:{srvPort}", "/bbs/doors/tarnwell/TARNWELL.CFG" ])";
constexpr char kWwivDoorSys[] = "/usr/local/bin/tarnwell -d %R -n %N --line stdio /bbs/doors/tarnwell/TARNWELL.CFG";
constexpr char kWwivTempDir[] = "/usr/local/bin/tarnwell -d %I -n %N /bbs/doors/tarnwell/TARNWELL.CFG";

constexpr char kStdioByCommandLine[] = "Caller's line COM1: stdio (named by the command line)";

// Synchronet's DOOR.SYS: Dennis Denied, alias Dennis D, both phones
// 900-555-0199, born 03/04/75.
std::vector<Scenario> dennis() {
  return {let_in(),
          denied_by("home and data phone", "PHONES.TXT", "(900) 555 0199"),
          denied_by("birth date", "BIRTHDAY.TXT", "3-4-1975"),
          denied_by("name", "NAMES.TXT", "dennis   DENIED"),
          denied_by("alias", "NAMES.TXT", "DENNIS D")};
}

// DOOR32.SYS carries no phone or birth date: blank list lines deny nobody.
std::vector<Scenario> name_only(const std::string& caller) {
  return {let_in({{"PHONES.TXT", ""}, {"BIRTHDAY.TXT", ""}}), denied_by("name", "NAMES.TXT", caller)};
}

const std::vector<std::pair<std::string, std::string>> kWwivFiles = {
    {"wwiv/chain.txt", "e/1/temp/chain.txt"},       {"wwiv/door.sys", "e/1/temp/door.sys"},
    {"wwiv/dorinfo1.def", "e/1/temp/dorinfo1.def"}, {"wwiv/callinfo.bbs", "e/1/temp/callinfo.bbs"},
    {"wwiv/pcboard.sys", "e/1/temp/pcboard.sys"},   {"wwiv/door32.sys", "e/1/temp/door32.sys"},
};

const Recipe kRecipes[] = {
    {"Synchronet, standard I/O, DOOR.SYS", &kSynchronet, kSbbsStdio, {{"%f", "/sbbs/node1/DOOR.SYS"}, {"%#", "1"}},
     {{"synchronet/DOOR.SYS", "node1/DOOR.SYS"}}, CallerLine::kStdioPty, kStdioByCommandLine, "Dennis Denied",
     dennis()},
    {"Synchronet, standard I/O, DOOR32.SYS (comm type 0)", &kSynchronet, kSbbsStdio,
     {{"%f", "/sbbs/node1/DOOR32.SYS"}, {"%#", "1"}}, {{"synchronet/DOOR32.SYS.stdio", "node1/DOOR32.SYS"}},
     CallerLine::kStdioPty, kStdioByCommandLine, "Alice Allowed", name_only("alice  allowed")},
    {"Synchronet, socket, DOOR32.SYS (comm type 2, the passthru socket)", &kSynchronet, kSbbsSocket,
     {{"%f", "/sbbs/node1/DOOR32.SYS"}, {"%#", "1"}, {"%H", "{fd}"}},
     {{"synchronet/DOOR32.SYS.socket", "node1/DOOR32.SYS"}}, CallerLine::kInheritedSocket,
     "Caller's line COM1: fd:15 (named by the command line)", "Alice Allowed", name_only("ALICE ALLOWED")},
    {"Synchronet, socket, DOOR.SYS", &kSynchronet, kSbbsSocket,
     {{"%f", "/sbbs/node1/DOOR.SYS"}, {"%#", "1"}, {"%H", "{fd}"}}, {{"synchronet/DOOR.SYS", "node1/DOOR.SYS"}},
     CallerLine::kInheritedSocket, "Caller's line COM1: fd:15 (named by the command line)", "Dennis Denied",
     {let_in(), denied_by("phone", "PHONES.TXT", "900.555.0199")}},

    // ENiGMA's DOOR.SYS: Ann Lee, born 06/09/85, phones always 123-456-7890.
    {"ENiGMA, standard I/O, DOOR.SYS", &kEnigma, kEnigmaStdio,
     {{"{dropFilePath}", "/bbs/enigma/drop/node3/DOOR.SYS"}, {"{node}", "3"}},
     {{"enigma/DOOR.SYS", "drop/node3/DOOR.SYS"}}, CallerLine::kStdioPty, kStdioByCommandLine, "Ann Lee",
     {let_in(), denied_by("birth date", "BIRTHDAY.TXT", "06-09-1985"), denied_by("name", "NAMES.TXT", "ANN LEE")}},
    {"ENiGMA, socket, DOOR.SYS", &kEnigma, kEnigmaSocket,
     {{"{dropFilePath}", "/bbs/enigma/drop/node3/DOOR.SYS"}, {"{node}", "3"}, {"{srvPort}", "{port}"}},
     {{"enigma/DOOR.SYS", "drop/node3/DOOR.SYS"}}, CallerLine::kServerPort, "(named by the command line)",
     "Ann Lee",
     {let_in(), denied_by("birth date", "BIRTHDAY.TXT", "6/9/85"), denied_by("name", "NAMES.TXT", "ann lee")}},
    // DORINFO holds the first word of the user name as first and last name.
    {"ENiGMA, standard I/O, DORINFO", &kEnigma, kEnigmaStdio,
     {{"{dropFilePath}", "/bbs/enigma/drop/node3/DORINFO3.DEF"}, {"{node}", "3"}},
     {{"enigma/DORINFO3.DEF", "drop/node3/DORINFO3.DEF"}}, CallerLine::kStdioPty, kStdioByCommandLine, "Ann",
     {let_in(), denied_by("the one name", "NAMES.TXT", "ANN"),
      denied_by("the name as written", "NAMES.TXT", "Ann Ann")}},
    {"ENiGMA, socket, door32.sys (comm type 2, handle -1)", &kEnigma, kEnigmaSocket,
     {{"{dropFilePath}", "/bbs/enigma/drop/node3/door32.sys"}, {"{node}", "3"}, {"{srvPort}", "{port}"}},
     {{"enigma/door32.sys", "drop/node3/door32.sys"}}, CallerLine::kServerPort, "(named by the command line)",
     "Ann Lee", name_only("ann lee")},

    // WWIV's door.sys: Alice Smith, phone 555-222-3333, line 13 her name
    // again, born 03/04/80.
    {"WWIV 5, door.sys", &kWwiv, kWwivDoorSys, {{"%R", "/bbs/wwiv/e/1/temp/door.sys"}, {"%N", "1"}}, kWwivFiles,
     CallerLine::kStdioPty, kStdioByCommandLine, "Alice Smith",
     {let_in({{"PHONES.TXT", ""}, {"PHONES.TXT", "Alice Smith"}}),
      denied_by("phone", "PHONES.TXT", "555 222 3333"), denied_by("birth date", "BIRTHDAY.TXT", "03/04/1980"),
      denied_by("name", "NAMES.TXT", "alice smith")}},
    // door32.sys wins the temp directory's search: comm type 0, so the
    // caller on standard I/O whatever its handle (the socket WWIV relays).
    {"WWIV 5, door32.sys (comm type 0)", &kWwiv, kWwivTempDir, {{"%I", "/bbs/wwiv/e/1/temp/"}, {"%N", "1"}},
     kWwivFiles, CallerLine::kStdioPty, "Caller's line COM1: stdio (named by the drop file)", "Alice Smith",
     name_only("ALICE SMITH")},
};

std::string expand(std::string text, const std::vector<std::pair<std::string, std::string>>& macros) {
  for (const auto& [macro, value] : macros) {
    for (size_t at = 0; (at = text.find(macro, at)) != std::string::npos; at += value.size()) {
      text.replace(at, macro.size(), value);
    }
  }
  return text;
}

std::vector<std::string> split_at_blanks(const std::string& text) {
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t at; (at = text.find(' ', start)) != std::string::npos; start = at + 1) {
    if (at > start) words.push_back(text.substr(start, at - start));
  }
  if (start < text.size()) words.push_back(text.substr(start));
  return words;
}

std::vector<std::string> quoted_strings(const std::string& text) {
  std::vector<std::string> strings;
  for (size_t open = text.find('"'); open != std::string::npos; open = text.find('"', open)) {
    const size_t close = text.find('"', open + 1);
    strings.push_back(text.substr(open + 1, close - open - 1));
    open = close + 1;
  }
  return strings;
}

BbsLaunch launch_of(const Recipe& r, const RecipeInstall& install) {
  const Bbs& bbs = *r.bbs;
  const std::string command = install.local(expand(r.command, r.macros));
  BbsLaunch launch;
  switch (bbs.starter) {
    case Starter::kBlankSeparated:
      launch.program = split_at_blanks(command);
      break;
    case Starter::kBashC:
      launch.program = {"/bin/bash", "-c", command};
      break;
    case Starter::kEnigmaArgs:
      launch.program = {install.program()};
      for (const std::string& arg : quoted_strings(command)) launch.program.push_back(arg);
      break;
  }
  launch.directory = bbs.directory ? install.local(bbs.directory) : install.bin_dir();
  for (const std::string& entry : bbs.environment) launch.environment.push_back(install.local(entry));
  launch.line = r.line;
  launch.socket_fd = bbs.socket_fd;
  launch.standard_error_on_pty = bbs.standard_error_on_pty;
  launch.pty_controls = bbs.pty_controls;
  launch.idle_socket_fd = bbs.idle_socket_fd;
  return launch;
}

void run_recipe(const Recipe& r) {
  for (const Scenario& s : r.scenarios) {
    SCOPED_TRACE(std::string(r.name) + ": " + s.name);
    RecipeInstall install(r.bbs->example, r.bbs->door_home, r.bbs->bbs_home);
    for (const auto& [real, where] : r.drop_files) install.put_real_file(real, where);
    for (const auto& [list, line] : s.added) install.add_list_line(list, line);
    BbsLaunch launch = launch_of(r, install);
    const std::string checking = std::string("Checking ") + r.caller + "'s Status.....";
    if (s.denied != nullptr) {
      launch.when_seen = s.denied->shown;
      launch.keys = " ";  // the caller ends the denial wait
    }
    const BbsRun run = launch_as_bbs(launch);
    const int errorlevel = s.denied ? s.denied->errorlevel : 0;
    EXPECT_EQ(run.exit_code, errorlevel) << run.received;
    EXPECT_THAT(run.received, HasSubstr(s.denied ? checking : checking + "Ok!"));
    EXPECT_THAT(run.received, HasSubstr(s.denied ? s.denied->shown : "Ok!"));
    const std::vector<std::string> log = install.log_texts();
    ASSERT_GE(log.size(), 2u) << run.received;
    EXPECT_EQ(log[log.size() - 2], s.denied ? s.denied->log_text : "User checks out fine!");
    EXPECT_EQ(log.back(), "Exiting door with errorlevel " + std::to_string(errorlevel));
    EXPECT_THAT(log, testing::Contains(HasSubstr(r.line_said)));
    // The door's notes stay in its log: the BBS may show its standard
    // error to the caller. Nothing speaks telnet on these lines.
    EXPECT_EQ(run.standard_error, "");
    EXPECT_EQ(run.received.find("Kestrix"), std::string::npos) << run.received;
    EXPECT_FALSE(run.telnet_seen);
    EXPECT_EQ(run.sent_on_idle_socket, "") << "the socket the BBS relays is left alone";
  }
}

void run_recipes_of(const Bbs& bbs) {
  for (const Recipe& r : kRecipes) {
    if (r.bbs == &bbs) run_recipe(r);
  }
}

TEST(BbsRecipes, SynchronetScreensTheCallerOfEachDropFileOnBothIoMethods) { run_recipes_of(kSynchronet); }

TEST(BbsRecipes, EnigmaScreensTheCallerOfEachDropFileOnBothIoModes) { run_recipes_of(kEnigma); }

TEST(BbsRecipes, WwivScreensTheCallerOfItsDoorSysAndDoor32Sys) { run_recipes_of(kWwiv); }

// What the tests run is what the README and the installed examples say.
TEST(BbsRecipes, TheReadmeAndTheExamplesSayTheCommandsTheTestsRun) {
  const auto text_of = [&](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::string readme = text_of(source_file("README.md"));
  for (const Recipe& r : kRecipes) {
    SCOPED_TRACE(r.name);
    EXPECT_THAT(readme, HasSubstr(r.command));
    if (r.bbs->example_file != nullptr && r.command != kWwivTempDir) {
      const std::string example = std::string("examples/linux-bbs/") + r.bbs->example + "/" + r.bbs->example_file;
      EXPECT_THAT(text_of(source_file(example)), HasSubstr(r.command));
    }
  }
  EXPECT_THAT(readme, HasSubstr("CALLERDATA DROPFILE"));
  for (const char* bbs : {"synchronet", "enigma", "wwiv"}) {
    SCOPED_TRACE(bbs);
    const std::string config = text_of(source_file(std::string("examples/linux-bbs/") + bbs + "/TARNWELL.CFG"));
    EXPECT_THAT(config, testing::ContainsRegex("\nCALLERDATA +DROPFILE\n"));
    EXPECT_THAT(config, testing::ContainsRegex("\nLogFileName +/"));
  }
}

}  // namespace
}  // namespace e2e
