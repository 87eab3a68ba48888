// The configuration reader: splitting lines, the keyword table, the
// application's hook, the file's name, and the values applied after
// session start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "config_test_fixture.h"
#include "door/base/library_state.h"
#include "door/session/config.h"
#include "door/session/config_internal.h"
#include "kestrix/kestrix.h"

namespace {

using namespace kestrix;
using config_test::ConfigFixture;

TEST(SplitConfigLine, KeywordUpperCasedValueTrimmed) {
  // A keyword ends at white space or a semicolon and is cut at 32 characters; the rest is dropped
  // and doesn't run over into the value, so 6789XYZ appears nowhere. The value loses white space
  // at both ends but keeps it inside, as in John  Q  Public. A carriage return ends the line, so
  // the second Node is not seen.
  static const struct {
    const char* line;
    bool has_keyword;
    const char* keyword;
    const char* value;
  } cases[] = {
      {"", false, "", ""},
      {"   \t  \n", false, "", ""},
      {"; only a comment", false, "", ""},
      {"  \t; indented comment", false, "", ""},
      {"disablelogging\n", true, "DISABLELOGGING", ""},
      {"\tNode\t 5\t\r\n", true, "NODE", "5"},
      {"LogFileName  my.log   ; the log  \n", true, "LOGFILENAME", "my.log"},
      {"SysopName  John  Q  Public \t \n", true, "SYSOPNAME", "John  Q  Public"},
      {"Key;Value", true, "KEY", ""},
      {"Node 5\rNode 6", true, "NODE", "5"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789XYZ value", true, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "value"},
  };
  for (const auto& c : cases) {
    char line[kConfigLineSize];
    std::strcpy(line, c.line);
    char keyword[kKeywordSize];
    const char* value = nullptr;
    ASSERT_EQ(split_config_line(line, keyword, &value), c.has_keyword) << '"' << c.line << '"';
    if (!c.has_keyword) continue;
    EXPECT_STREQ(keyword, c.keyword) << c.line;
    EXPECT_STREQ(value, c.value) << c.line;
  }
}

// Every kind of value reaches its field. Colours read here stay as read,
// black (0) included: session start gives zero colours their defaults.
TEST_F(ConfigFixture, KeywordsReachTheirFields) {
  // Flag keywords count by being present, so DisableLogging No still gives 1. Numbers keep as many
  // bits as their field has: PortIRQ 300 gives 300 - 256 = 44, TransmitBuffer 70000 gives 4464.
  // PortAddress is read as hexadecimal. A colour is background times 16 plus foreground: grey on
  // red is 4 * 16 + 7 = 0x47. With no colour named the foreground is 7, to which bright adds 8 and
  // flashing 0x80, giving 0x0F and 0x87.
  static const struct {
    const char* line;
    uint32_t (*field)();
    uint32_t expected;
  } cases[] = {
      {"Node 5", [] { return uint32_t(uint16_t(node_from_config)); }, 5},
      {"DisableLogging", [] { return uint32_t(kx_control.log_disabled); }, 1},
      {"DisableLogging No", [] { return uint32_t(kx_control.log_disabled); }, 1},
      {"disablelogging", [] { return uint32_t(kx_control.log_disabled); }, 1},
      {"MaximumDoorTime 45", [] { return uint32_t(kx_control.door_minutes_cap); }, 45},
      {"SwappingDisable", [] { return uint32_t(kx_control.swap_disabled); }, 1},
      {"SwappingNoEMS", [] { return uint32_t(kx_control.swap_no_ems); }, 1},
      {"LockedBPS 115200", [] { return locked_rate; }, 115200},
      {"SerialPort 2", [] { return uint32_t(port_override); }, 2},
      {"SerialPort 258", [] { return uint32_t(port_override); }, 2},  // 8 bits
      {"NoFossil", [] { return uint32_t(kx_control.fossil_disabled); }, 1},
      {"PortAddress 3F8", [] { return uint32_t(kx_control.port_address); }, 0x3F8},
      {"PortIRQ 4", [] { return uint32_t(kx_control.port_irq); }, 4},
      {"PortIRQ 300", [] { return uint32_t(kx_control.port_irq); }, 44},
      {"ReceiveBuffer 2048", [] { return uint32_t(kx_control.receive_buffer_size); }, 2048},
      {"TransmitBuffer 70000", [] { return uint32_t(kx_control.transmit_buffer_size); }, 70000 & 0xFFFF},
      {"LocalMode", [] { return uint32_t(kx_control.force_local); }, 1},
      {"NoFIFO", [] { return uint32_t(kx_control.fifo_disabled); }, 1},
      {"FIFOTriggerSize 14", [] { return uint32_t(kx_control.fifo_trigger_level); }, 14},
      {"ChatUserColour bright white on blue", [] { return uint32_t(kx_control.chat_caller_colour); }, 0x1F},
      {"ChatSysopColour black", [] { return uint32_t(kx_control.chat_sysop_colour); }, 0},
      {"FileListTitleColour yellow", [] { return uint32_t(kx_control.list_title_colour); }, 0x06},
      {"FileListNameColour red", [] { return uint32_t(kx_control.list_name_colour); }, 0x04},
      {"FileListSizeColour green", [] { return uint32_t(kx_control.list_size_colour); }, 0x02},
      {"FileListDescriptionColour cyan", [] { return uint32_t(kx_control.list_description_colour); }, 0x03},
      {"FileListOfflineColour magenta", [] { return uint32_t(kx_control.list_offline_colour); }, 0x05},
      {"PagePromptColour grey on red", [] { return uint32_t(kx_control.page_prompt_colour); }, 0x47},
      {"PopupMenuTitleColour red on white", [] { return uint32_t(kx_control.menu_title_colour); }, 0x74},
      {"PopupMenuBorderColour blue", [] { return uint32_t(kx_control.menu_border_colour); }, 0x01},
      {"PopupMenuTextColour brown", [] { return uint32_t(kx_control.menu_text_colour); }, 0x06},
      {"PopupMenuKeyColour bright", [] { return uint32_t(kx_control.menu_key_colour); }, 0x0F},
      {"PopupMenuHighlightColour flashing", [] { return uint32_t(kx_control.menu_highlight_colour); }, 0x87},
      {"PopupMenuHighKeyColour white", [] { return uint32_t(kx_control.menu_high_key_colour); }, 0x07},
  };
  for (const auto& c : cases) {
    // Several cases expect the same field to be 1, so a value left by the case before would hide a
    // keyword that does nothing.
    fresh_state();
    read_file_only(std::string(c.line) + "\n");
    EXPECT_EQ(c.field(), c.expected) << c.line;
  }
}

// Paths the door reads or writes are never cut: cut short they name another
// place, so the start is refused with a message naming the keyword.
TEST_F(ConfigFixture, TextValuesAreCutToTheirFieldsAndPathsRefused) {
  const std::string long_value(120, 'd');
  static const struct {
    const char* keyword;
    const char* field;
    size_t room;
    const char* refusal;  // null: the value is cut
  } cases[] = {
      {"BBSDir", kx_control.dropfile_dir, 59, "BBSDIR is longer than its 59 characters"},
      {"LogFileName", kx_control.log_file_name, 79, "LOGFILENAME is longer than its 79 characters"},
      {"SwappingDir", kx_control.swap_dir, 79, nullptr},
      {"Personality", personality_name, 32, nullptr},
  };
  for (const auto& c : cases) {
    read_file_only(std::string(c.keyword) + " " + long_value + "\n");
    // A refused value leaves the field empty instead of partly filled, and the reason is left as
    // text in config_deferred. The text of one read must be gone by the next: the cut values come
    // after the refused ones and expect none.
    if (c.refusal) {
      EXPECT_STREQ(c.field, "") << c.keyword;
      EXPECT_THAT(config_deferred.refusal, ::testing::HasSubstr(c.refusal)) << c.keyword;
    } else {
      EXPECT_EQ(std::string(c.field), long_value.substr(0, c.room)) << c.keyword;
      EXPECT_STREQ(config_deferred.refusal, "") << c.keyword;
    }
  }
  read_file_only("LogFileName " + std::string(79, 'l') + "\n");
  EXPECT_EQ(std::string(kx_control.log_file_name), std::string(79, 'l')) << "a path that fits is taken";
  read_file_only("LogFileName C:\\LOGS\\MY DOOR.LOG  ; where\n");
  EXPECT_STREQ(kx_control.log_file_name, "C:\\LOGS\\MY DOOR.LOG");
}

// What the hook sees, and what it never sees.
std::vector<std::pair<std::string, std::string>> hooked;
// The hook is a plain function with no context argument, hence the global list. The pair holds
// std::string copies, so the records outlast the buffers the reader passes in.
void record_hook(const char* keyword, const char* value) { hooked.emplace_back(keyword, value); }

TEST_F(ConfigFixture, UnknownKeywordsGoToTheHookUpperCasedAndTrimmed) {
  hooked.clear();
  kx_control.config_hook = record_hook;
  // Comments and blank lines are dropped, and the two colour keywords are in the library's table,
  // so they are used up there. A keyword without a value still goes to the hook. The long one
  // arrives as its first 32 characters.
  read_file_only(
      "; Tarnwell's own keys\n"
      "SFUserDat  C:\\SF\\USERS.DAT  ; user file\n"
      "usernames\n"
      "   \n"
      "ChatUserColour red\n"
      "PopupMenuKeyColour blue\n"
      "ThisKeywordIsLongerThanThirtyTwoCharacters  x\n");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"SFUSERDAT", "C:\\SF\\USERS.DAT"},
      {"USERNAMES", ""},
      {"THISKEYWORDISLONGERTHANTHIRTYTWO", "x"},
  };
  EXPECT_EQ(hooked, expected);
}

TEST_F(ConfigFixture, ConsoleSocketIsTheLibrarysAndNeverReachesTheHook) {
  static const struct {
    const char* line;
    const char* socket;
  } cases[] = {
      {"ConsoleSocket /run/bbs/node1.sock\n", "/run/bbs/node1.sock"},
      {"consolesocket off\n", "off"},
      {"ConsoleSocket\n", ""},
  };
  for (const auto& c : cases) {
    hooked.clear();
    kx_control.config_hook = record_hook;
    // Filled beforehand so that the keyword without a value has something to erase; an untouched
    // field would still hold this word.
    std::strcpy(kx_control.console_socket, "before");
    read_file_only(c.line);
    EXPECT_STREQ(kx_control.console_socket, c.socket) << c.line;
    EXPECT_TRUE(hooked.empty()) << c.line;
  }
  read_file_only("ConsoleSocket " + std::string(200, 's') + "\n");
  EXPECT_EQ(std::string(kx_control.console_socket), std::string(sizeof kx_control.console_socket - 1, 's'));
}

TEST_F(ConfigFixture, ApplicationKeywordsAreMatchedWithoutRegardToCase) {
  hooked.clear();
  kx_control.config_hook = record_hook;
  // The position in the table gives the meaning and the stored word just the spelling: position 4
  // still disables logging, under its new name, while DisableLogging is now unknown and goes to
  // the hook.
  std::strcpy(kx_control.config_keywords[4], "nolog");  // replaces DisableLogging
  // With its ending zero this takes 33 bytes. The file's keyword has 36 characters and is cut to
  // 32 before the comparison, so it matches.
  std::strcpy(kx_control.config_keywords[0], "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");  // 32 characters
  read_file_only("NoLog\nDisableLogging\nabcdefghijklmnopqrstuvwxyz0123456789 7\n");
  EXPECT_EQ(kx_control.log_disabled, 1);
  EXPECT_EQ(node_from_config, 7) << "compared on its first 32 characters";
  ASSERT_EQ(hooked.size(), 1u);
  EXPECT_EQ(hooked[0].first, "DISABLELOGGING");
  // The application's spelling is upper-cased in the table itself, to match the upper-cased
  // keywords of the file.
  EXPECT_STREQ(kx_control.config_keywords[4], "NOLOG");
}

TEST_F(ConfigFixture, LongLineContinuesAsTheNextLine) {
  hooked.clear();
  kx_control.config_hook = record_hook;
  // "SwappingDir " and 244 characters make one piece of 256; the rest is a line.
  read_file_only("SwappingDir " + std::string(244, 'b') + "DisableLogging\nNode 3\n");
  // The second piece begins exactly at DisableLogging, which therefore acts as a keyword of its
  // own. Had the split come one character earlier or later, the piece would start with a b or lack
  // its D, and the hook would have been called.
  EXPECT_EQ(kx_control.log_disabled, 1);
  EXPECT_EQ(node_from_config, 3);
  EXPECT_EQ(std::string(kx_control.swap_dir), std::string(79, 'b'));
  EXPECT_TRUE(hooked.empty());
}

TEST_F(ConfigFixture, CtrlZEndsTheFile) {
  // The escape stops after 1A because N isn't a hexadecimal digit; a letter from A to F there
  // would become part of it. Node 6 follows the end mark and must not replace the 5.
  read_file_only("Node 5\r\n\x1ANode 6\r\n");
  EXPECT_EQ(node_from_config, 5);
}

TEST_F(ConfigFixture, MissingFileUnderBothNamesSetsFileNotFound) {
  hooked.clear();
  kx_control.config_hook = record_hook;
  kx_control.config_file_name = "C:\\NOWHERE\\DOOR.CFG";
  kx_read_config();
  EXPECT_EQ(kx_control.last_error, KX_ERR_FILE_NOT_FOUND);
  EXPECT_TRUE(hooked.empty());
  // Both flags are down after a failed read too; config_reading left up would keep later colour
  // parsing from starting the session.
  EXPECT_EQ(config_recall, 0);
  EXPECT_EQ(config_reading, 0);
}

TEST_F(ConfigFixture, NameWithAMissingPathIsFoundUnderItsBareName) {
  static const char* const names[] = {
      "C:\\NOWHERE\\SUB\\tarnwell.cfg",
      "D:tarnwell.cfg",
      "/nowhere/tarnwell.cfg",
      "tarnwell.cfg",
  };
  write("tarnwell.cfg", "Node 9\n");
  for (const char* name : names) {
    node_from_config = kNoConfigNode;
    kx_control.last_error = 0;
    kx_control.config_file_name = name;
    kx_read_config();
    EXPECT_EQ(node_from_config, 9) << name;
    EXPECT_EQ(kx_control.last_error, 0) << name;
  }
}

TEST_F(ConfigFixture, DefaultNameIsDoorCfg) {
  write("door.cfg", "Node 4\n");
  kx_control.config_file_name = nullptr;
  kx_read_config();
  EXPECT_EQ(node_from_config, 4);
}

// --- Values applied after session start ---

// Session start sets these whatever they held; the file's values must win.
void preset_session_values() {
  // Minutes after midnight, 8:00 to 22:00. These four differ from the values the tests expect a
  // keyword to set, so one that did nothing would be noticed.
  kx_control.page_start_minute = 480;
  kx_control.page_end_minute = 1320;
  kx_control.inactivity_seconds = 200;
  kx_control.page_duration = 15;
}

// Days count from 0 for Sunday, as the host clock gives them; weekday must be 0 to 6, since it
// indexes the array directly.
const char* paging_keyword_for(int weekday) {
  static const char* const names[] = {"SundayPagingHours",   "MondayPagingHours", "TuesdayPagingHours",
                                      "WednesdayPagingHours", "ThursdayPagingHours", "FridayPagingHours",
                                      "SaturdayPagingHours"};
  return names[weekday];
}

TEST_F(ConfigFixture, TodaysPagingHoursOnly) {
  const int today = host::clock().local_now().weekday;
  const char* today_key = paging_keyword_for(today);
  const char* other_key = paging_keyword_for((today + 1) % 7);
  // Hours become minutes: 9:30 is 9 * 60 + 30 = 570. Space or tab separates the two times; a
  // hyphen doesn't, so 9-17 gives a start of 540 and an end of 0, as if the end were left out. A
  // line for today sets both ends even when its value is empty, while another day's line leaves
  // the preset.
  static const struct {
    const char* name;
    bool today;
    const char* value;
    uint16_t start, end;
  } cases[] = {
      {"another day", false, "9 17", 480, 1320},
      {"hours only", true, "9 17", 540, 1020},
      {"hours and minutes", true, "9:30 \t17:45", 570, 1065},
      {"hyphen", true, "9-17", 540, 0},
      {"start only", true, "6", 360, 0},
      {"empty", true, "", 0, 0},
  };
  for (const auto& c : cases) {
    preset_session_values();
    read_config(std::string(c.today ? today_key : other_key) + " " + c.value + "\n");
    EXPECT_EQ(kx_control.page_start_minute, c.start) << c.name;
    EXPECT_EQ(kx_control.page_end_minute, c.end) << c.name;
  }

  preset_session_values();
  read_config(std::string(today_key) + " 9 17\n" + today_key + " 10 11\n");
  EXPECT_EQ(kx_control.page_start_minute, 600) << "the last of today's lines counts";
  EXPECT_EQ(kx_control.page_end_minute, 660);
}

TEST_F(ConfigFixture, InactivityTimeoutReplacesTheLimitUnlessZero) {
  // The value is taken as a signed 16-bit number and replaces the limit if it is above zero, so 1
  // to 32767 work. 40000 becomes 40000 - 65536 = -25536, and the preset 200 stays.
  static const struct {
    const char* value;
    uint16_t expected;
  } cases[] = {
      {"300", 300},
      {"0", 200},
      {"", 200},
      {"65535", 200},  // -1 as a signed 16-bit number
      {"40000", 200},  // negative too
      {"32767", 32767},
      {"-5", 5},       // the reader skips the sign
  };
  for (const auto& c : cases) {
    preset_session_values();
    read_config(std::string("InactivityTimeout ") + c.value + "\n");
    EXPECT_EQ(kx_control.inactivity_seconds, c.expected) << c.value;
  }
}

TEST_F(ConfigFixture, NamesAndPageDurationReplaceTheDropFilesAfterStart) {
  preset_session_values();
  read_config("PageDuration 30\nSysopName  Ann Sysop \nSystemName " + std::string(50, 's') + "\n");
  EXPECT_EQ(kx_control.page_duration, 30);
  EXPECT_STREQ(kx_control.operator_name, "Ann Sysop");
  EXPECT_EQ(std::string(kx_control.board_name), std::string(39, 's'));
  // The configured names can also be asked for apart from the kx_control fields; null means that
  // the file last read had no such keyword.
  ASSERT_NE(configured_sysop_name(), nullptr);
  EXPECT_STREQ(configured_sysop_name(), "Ann Sysop");
  ASSERT_NE(configured_system_name(), nullptr);

  // A later read without the keys gives no names and changes nothing.
  std::strcpy(kx_control.operator_name, "From Drop File");
  // Each read forgets the names of the one before. If the old ones stayed, Ann Sysop would be
  // written again over the name put in by hand.
  read_config("Node 1\n");
  EXPECT_EQ(configured_sysop_name(), nullptr);
  EXPECT_EQ(configured_system_name(), nullptr);
  EXPECT_STREQ(kx_control.operator_name, "From Drop File");
}

// --- Door directory ---

TEST_F(ConfigFixture, DoorDirTrailingBackslashRule) {
  // One trailing backslash is taken off, except where it is the root itself: C: alone would mean
  // the drive's current directory, and a lone backslash would leave nothing.
  static const struct {
    const char* value;
    const char* door_dir;
  } cases[] = {
      {"C:\\DOORS\\TARNWELL\\", "C:\\DOORS\\TARNWELL"},
      {"DOORS\\", "DOORS"},
      {"C:\\", "C:\\"},
      {"\\", "\\"},
      {"C:\\DOORS", "C:\\DOORS"},
  };
  for (const auto& c : cases) {
    door_dir[0] = '\0';
    read_file_only(std::string("DoorDir ") + c.value + "\n");
    EXPECT_STREQ(door_dir, c.door_dir) << c.value;
    EXPECT_EQ(std::string(start_dir), config_test::dos_path_of(temp.root())) << c.value;
  }

  // 79 characters fit; one more would have to be cut, and is not entered.
  door_dir[0] = start_dir[0] = '\0';
  read_file_only("DoorDir C:\\" + std::string(76, 'd') + "\n");
  EXPECT_EQ(std::string(door_dir), "C:\\" + std::string(76, 'd'));
  door_dir[0] = start_dir[0] = '\0';
  // The three characters of the drive and root with 77 more make 80, even without the trailing
  // backslash. The value is dropped whole, and start_dir isn't filled either.
  read_file_only("DoorDir C:\\" + std::string(77, 'd') + "\\\n");
  EXPECT_STREQ(door_dir, "");
  EXPECT_STREQ(start_dir, "");
}

TEST_F(ConfigFixture, DoorDirIsEnteredAfterStartAndStartDirKept) {
  temp.make_dir("doors");
  temp.make_dir("doors/tarnwell");
  // Spelled in another case than the directories made above, and with a trailing backslash: the
  // change has to find them anyway, and the current directory then reads back in its real
  // spelling.
  const std::string target = config_test::dos_path_of(temp.path("DOORS/Tarnwell")) + "\\";
  read_config("DoorDir " + target + "\n");
  EXPECT_EQ(config_test::current_dos_directory(), config_test::dos_path_of(temp.path("doors/tarnwell")));
  EXPECT_EQ(std::string(start_dir), config_test::dos_path_of(temp.root()));
}

TEST_F(ConfigFixture, DoorDirLeftAloneWhenTheCurrentDirectoryDoesNotFitStartDir) {
  std::string deep = "";
  // Each turn adds 41 characters and makes one level, since mkdir can't create several at once,
  // until the DOS form of the path is at least 10 longer than kStartDirSize.
  while (config_test::dos_path_of(temp.path(deep)).size() < kStartDirSize + 10) {
    deep += std::string(40, 'n') + "/";
    ASSERT_EQ(mkdir(temp.path(deep).c_str(), 0755), 0);
  }
  temp.make_dir("doors");
  ASSERT_EQ(host::files().change_directory(temp.path(deep).c_str()), host::kDosOk);
  const std::string here = config_test::current_dos_directory();
  read_config("DoorDir " + config_test::dos_path_of(temp.path("doors")) + "\n");
  EXPECT_EQ(config_test::current_dos_directory(), here);
  EXPECT_STREQ(start_dir, "");
  EXPECT_STREQ(door_dir, "");
}

// --- The call back ---

// The reader as an application installs it: session start's first phase
// calls it, it calls the second phase back, and the file's late values win
// over the second phase's defaults. A colour read as black (0) is one of
// those the second phase fills.
TEST_F(ConfigFixture, SessionStartRunsTheReaderAndItsDeferredValues) {
  write("door.cfg",
        "InactivityTimeout 300\n"
        "PageDuration 25\n"
        "ChatSysopColour black\n"
        "ChatUserColour yellow\n");
  harness::LocalSession session([] {
    kx_control.config_reader = kx_read_config;
    kx_control.config_file_name = "door.cfg";
  });
  EXPECT_EQ(session_started, 1);
  EXPECT_EQ(config_reading, 0);
  EXPECT_EQ(config_recall, 0);
  EXPECT_EQ(kx_control.inactivity_seconds, 300);
  EXPECT_EQ(kx_control.page_duration, 25);
  EXPECT_EQ(kx_control.chat_sysop_colour, 0x0C) << "black became the default";
  EXPECT_EQ(kx_control.chat_caller_colour, 0x06);
}

// While the file is read, the colour keywords' parser must not start the
// session, even though it normally starts one.
TEST_F(ConfigFixture, ColourKeywordsDoNotStartTheSession) {
  // Begins with no session started, or the 0 expected of session_started would prove nothing.
  // Without a start the table of colour words has to be filled by hand before red can be
  // recognised.
  held.restart(harness::Start::kNone);
  fill_empty_tables();  // the colour words
  read_file_only("ChatUserColour red\n");
  EXPECT_EQ(session_started, 0);
  EXPECT_EQ(kx_control.chat_caller_colour, 0x04);
}

}  // namespace
