// Tarnwell's command line: what each form of each option sets, and the
// mistakes that must be refused rather than taken for a file name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/options.h"
#include "kestrix/kestrix.h"

namespace {

using tarnwell::LaunchOptions;
using Action = LaunchOptions::Action;
using ::testing::HasSubstr;

// Feeds argument lists to tarnwell::parse_options and checks the LaunchOptions that comes back:
// its action first, then the fields or the error text that go with that action. The helper puts
// the program name in front, so the tables hold only what a user would type after it. Its array
// has no null pointer at the end, unlike the one main receives, so the parser has to go by the
// count. Error messages are matched by fragment, which leaves the rest of their wording free to
// change.
LaunchOptions parse(std::initializer_list<const char*> args) {
  std::vector<const char*> argv{"tarnwell"};
  argv.insert(argv.end(), args);
  return tarnwell::parse_options(static_cast<int>(argv.size()), argv.data());
}

TEST(Options, EachFormSetsItsField) {
  // Both --socket and --line end up in the one line field: descriptor 5 becomes "fd:5,telnet",
  // --no-telnet drops the suffix, and a --line value passes through unchanged. A node of 0 means
  // none was given, which is why 0 is refused as a value.
  static const struct {
    const char* name;
    std::initializer_list<const char*> args;
    const char* config;
    const char* dropfile;
    long node;
    const char* line;
    bool local;
  } cases[] = {
      {"nothing", {}, "", "", 0, "", false},
      {"configuration alone", {"/bbs/TARNWELL.CFG"}, "/bbs/TARNWELL.CFG", "", 0, "", false},
      {"short, separate values", {"-d", "/n1/DOOR32.SYS", "-n", "3", "cfg"}, "cfg", "/n1/DOOR32.SYS", 3, "", false},
      {"short, joined values", {"-d/n1", "-n12"}, "", "/n1", 12, "", false},
      {"long, separate", {"--dropfile", "/n1", "--node", "7"}, "", "/n1", 7, "", false},
      {"long, with =", {"--dropfile=/n 1/door.sys", "--node=65535"}, "", "/n 1/door.sys", 65535, "", false},
      {"socket is telnet", {"-s", "5"}, "", "", 0, "fd:5,telnet", false},
      {"socket without telnet", {"--socket=9", "--no-telnet"}, "", "", 0, "fd:9", false},
      {"line as KESTRIX_COM1 takes it", {"--line", "connect:127.0.0.1:9999"}, "", "", 0, "connect:127.0.0.1:9999", false},
      {"local", {"-l", "x.cfg"}, "x.cfg", "", 0, "", true},
      {"options after the file", {"x.cfg", "--local", "-n", "2"}, "x.cfg", "", 2, "", true},
      {"-- ends the options", {"--", "-odd.cfg"}, "-odd.cfg", "", 0, "", false},
      {"a lone - is a file name", {"-"}, "-", "", 0, "", false},
  };
  for (const auto& c : cases) {
    const LaunchOptions o = parse(c.args);
    EXPECT_EQ(o.action, Action::kRun) << c.name << ": " << o.error;
    EXPECT_EQ(o.config_file, c.config) << c.name;
    EXPECT_EQ(o.dropfile, c.dropfile) << c.name;
    EXPECT_EQ(o.node, c.node) << c.name;
    EXPECT_EQ(o.line, c.line) << c.name;
    EXPECT_EQ(o.local, c.local) << c.name;
  }
}

TEST(Options, HelpAndVersionAnswerWhateverElseIsThere) {
  // The rows with --bogus and with "1", "5" would be errors on their own, as the mistakes test
  // shows; help and version must still answer.
  static const struct {
    std::initializer_list<const char*> args;
    Action action;
  } cases[] = {
      {{"--help"}, Action::kHelp},
      {{"-h"}, Action::kHelp},
      {{"x.cfg", "--help", "--bogus"}, Action::kHelp},
      {{"--version"}, Action::kVersion},
      {{"-V", "1", "5"}, Action::kVersion},
  };
  // Taking the first argument as the label needs a non-empty list, so every row here must hold at
  // least one.
  for (const auto& c : cases) EXPECT_EQ(parse(c.args).action, c.action) << *c.args.begin();
}

TEST(Options, MistakesAreErrorsThatSayWhatWasWrong) {
  // A value that starts with a dash still belongs to the option before it: "-n", "-1" is refused
  // as a bad node, not as an unknown option. The line may come from only one of --local, --socket
  // and --line, whichever order they are given in, so that no option silently overrides another.
  static const struct {
    std::initializer_list<const char*> args;
    const char* said;
  } cases[] = {
      {{"1", "5"}, "\"5\" is one too many"},  // node and socket, as some BBSes pass them
      {{"--bogus"}, "Unknown option \"--bogus\""},
      {{"-x"}, "Unknown option \"-x\""},
      {{"-d"}, "needs a value"},
      {{"--node"}, "needs a value"},
      {{"-n", "0"}, "from 1 to 65535"},
      {{"-n", "65536"}, "from 1 to 65535"},
      {{"-n", "3x"}, "not \"3x\""},
      {{"-n", "-1"}, "not \"-1\""},
      {{"-s", "-1"}, "descriptor number"},
      {{"--socket=abc"}, "descriptor number"},
      {{"--dropfile="}, "needs a path"},
      {{"--local=yes"}, "takes no value"},
      {{"-lx"}, "takes no value"},
      {{"-s", "4", "--line", "stdio"}, "not both"},
      {{"-l", "--line", "stdio"}, "give --local or the line, not both"},
      {{"-s", "4", "--local"}, "give --local or the line, not both"},
  };
  for (const auto& c : cases) {
    const LaunchOptions o = parse(c.args);
    EXPECT_EQ(o.action, Action::kError) << *c.args.begin();
    EXPECT_THAT(o.error, HasSubstr(c.said)) << *c.args.begin();
  }
}

TEST(Options, CallersCharacterSetAndTerminal) {
  // Leaving an option out gives the AUTO value, but the word "auto" is refused, so a user cannot
  // ask for it by name. "CP437" and "PC" show that capitals are accepted.
  static const struct {
    std::initializer_list<const char*> args;
    uint8_t charset, profile;
    const char* error;  // null when the line is fine
  } cases[] = {
      {{}, KX_CHARSET_AUTO, KX_PROFILE_AUTO, nullptr},
      {{"--charset", "utf-8"}, KX_CHARSET_UTF8, KX_PROFILE_AUTO, nullptr},
      {{"--charset=CP437", "--terminal=modern"}, KX_CHARSET_CP437, KX_PROFILE_MODERN, nullptr},
      {{"--charset", "detect", "--terminal", "PC"}, KX_CHARSET_DETECT, KX_PROFILE_PC, nullptr},
      {{"--charset=latin1"}, 0, 0, "cp437, utf-8 or detect, not \"latin1\""},
      {{"--charset=auto"}, 0, 0, "not \"auto\""},
      {{"--terminal", "vt52"}, 0, 0, "pc or modern, not \"vt52\""},
      {{"--charset"}, 0, 0, "needs a value"},
  };
  for (const auto& c : cases) {
    const LaunchOptions o = parse(c.args);
    // The first case has no arguments, and reading the first element of an empty list would be
    // undefined, hence the substitute name.
    const std::string name = c.args.size() ? *c.args.begin() : "nothing";
    // The charset and profile of a failing case are never compared; the zeros in those rows only
    // fill the columns.
    if (c.error != nullptr) {
      EXPECT_EQ(o.action, Action::kError) << name;
      EXPECT_THAT(o.error, HasSubstr(c.error)) << name;
      continue;
    }
    EXPECT_EQ(o.action, Action::kRun) << name << ": " << o.error;
    EXPECT_EQ(o.charset, c.charset) << name;
    EXPECT_EQ(o.profile, c.profile) << name;
  }
  EXPECT_THAT(tarnwell::help_text(), HasSubstr("--charset SET"));
  EXPECT_THAT(tarnwell::help_text(), HasSubstr("--terminal KIND"));
}

TEST(Options, AttachAndListAreTheSysopsAndTakeTheirTarget) {
  // The target is optional, so the argument after --attach is taken only if it is not an option.
  // With "--attach", "--help" the target stays empty and the action stays kAttach instead of
  // turning into kHelp. A node number and a socket path both arrive as plain text in
  // attach_target.
  static const struct {
    const char* name;
    std::initializer_list<const char*> args;
    Action action;
    const char* target;
  } cases[] = {
      {"attach to the only door", {"--attach"}, Action::kAttach, ""},
      {"attach to a node", {"--attach", "2"}, Action::kAttach, "2"},
      {"attach by path, joined", {"--attach=/run/kestrix/node2.sock"}, Action::kAttach, "/run/kestrix/node2.sock"},
      {"short form", {"-a", "7"}, Action::kAttach, "7"},
      {"short, joined", {"-a7"}, Action::kAttach, "7"},
      {"an option after it is no target", {"--attach", "--help"}, Action::kAttach, ""},
      {"list", {"--list"}, Action::kList, ""},
  };
  for (const auto& c : cases) {
    const LaunchOptions o = parse(c.args);
    EXPECT_EQ(o.action, c.action) << c.name << ": " << o.error;
    EXPECT_EQ(o.attach_target, c.target) << c.name;
  }
}

TEST(Options, ConsoleSocketNamesAPathOrOff) {
  EXPECT_EQ(parse({"--console-socket", "/run/bbs/n1.sock", "x.cfg"}).console_socket, "/run/bbs/n1.sock");
  EXPECT_EQ(parse({"--console-socket=off"}).console_socket, "off");
  // An empty string is what the field holds when the option is absent. An empty value would look
  // the same, so "--console-socket=" is refused below.
  EXPECT_EQ(parse({}).console_socket, "");
  const LaunchOptions empty = parse({"--console-socket="});
  EXPECT_EQ(empty.action, Action::kError);
  EXPECT_THAT(empty.error, HasSubstr("needs a path, or off"));
}

TEST(Options, HelpListsEveryOptionAndUsageNamesTheForm) {
  const std::string help = tarnwell::help_text();
  // Each entry must match the help text exactly, placeholder included. A new option is not noticed
  // by itself: it has to be added here, or checked elsewhere as --charset and --terminal are.
  for (const char* option : {"-d, --dropfile PATH", "-n, --node N", "-s, --socket FD", "--no-telnet", "--line LINE",
                             "-l, --local", "--console-socket PATH|off", "-a, --attach [NODE|PATH]", "--list",
                             "-h, --help", "-V, --version"}) {
    EXPECT_THAT(help, HasSubstr(option));
  }
  EXPECT_THAT(tarnwell::usage_text(), HasSubstr("Usage: tarnwell [options] [CONFIG]"));
}

}  // namespace
