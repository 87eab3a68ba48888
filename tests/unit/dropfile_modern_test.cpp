// DOOR32.SYS and BBSDEV.DRP: what each comm type makes of the caller's
// line, handles that must not be trusted, and files that are broken or cut
// short.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door/base/base.h"
#include "door/util/util.h"
#include "dropfile_test_support.h"
#include "note_recorder.h"

namespace {

using dropfile_test::DropFileTest;
using dropfile_test::read_file;
using dropfile_test::read_with;
using dropfile_test::sample_path;

// Descriptors of each kind, open for the test's life.
struct Handles {
  // Calls here go unchecked; a descriptor that could not be opened keeps the -1 its member starts
  // with. Tests that write pty_slave into a drop file therefore assert first that it is not
  // negative.
  Handles() {
    socketpair(AF_UNIX, SOCK_STREAM, 0, sockets);
    // posix_openpt gives the master side, and the slave can be opened only after grantpt and
    // unlockpt. O_NOCTTY on both opens keeps the pair from becoming the controlling terminal of
    // the test process.
    terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal >= 0) {
      grantpt(terminal);
      unlockpt(terminal);
      pty_slave = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    }
    pipe(pipe_ends);
    // Duplicating and closing at once yields a number that was valid a moment ago and no longer
    // names an open descriptor. It is free for reuse, so a later open in the process may be given
    // the same number.
    closed = dup(pipe_ends[0]);
    close(closed);
  }
  ~Handles() {
    // The member closed is left out on purpose: its number was given back in the constructor and
    // may belong to another open file by now. The check for negative values skips whatever failed
    // to open.
    for (int fd : {sockets[0], sockets[1], terminal, pty_slave, pipe_ends[0], pipe_ends[1]})
      if (fd >= 0) close(fd);
  }
  int sockets[2] = {-1, -1};
  int terminal = -1, pty_slave = -1;
  int pipe_ends[2] = {-1, -1};
  int closed = -1;
};

// The last line gets its CR LF too. An empty list gives an empty text, which is how the empty file
// case is made, while a list holding one empty string gives a bare line end.
std::string dos_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Fixture for tests that call a loader directly or run the whole drop-file step. Results land in
// globals: kx_control, dropfile_line and caller_charset. The recorder gathers the notes written
// along the way, so a test can check both the outcome and what was said about it.
class ModernDropFileTest : public DropFileTest {
 protected:
  void SetUp() override {
    DropFileTest::SetUp();
    kestrix::dropfile_line[0] = '\0';
    kestrix::caller_charset[0] = '\0';
    recorder_.start();
  }
  void TearDown() override {
    // Cleared after the test as well, because the line may name a descriptor that the test's
    // Handles object has already closed.
    kestrix::dropfile_line[0] = '\0';
    DropFileTest::TearDown();
  }
  std::vector<std::string> notes() const { return recorder_.notes(); }
  // Gives each table row a fresh start within one test. The line and the character set lie outside
  // kx_control, so the memset does not reach them. Fields a case needs, such as node_number, have
  // to be set after this call or they are wiped. The per-case note counts rely on start() dropping
  // the notes of the row before.
  void reset() {
    std::memset(&kx_control, 0, sizeof kx_control);
    kestrix::dropfile_line[0] = '\0';
    kestrix::caller_charset[0] = '\0';
    recorder_.start();
  }
  notes_test::NoteRecorder recorder_;
};

TEST_F(ModernDropFileTest, Door32SamplesFillTheCaller) {
  static const struct {
    const char* sample;
    uint32_t baud;
    uint32_t record;  // counted from 0
    const char* name;
    const char* alias;
    uint16_t security;
    int16_t minutes;
    uint8_t ansi;
    uint16_t node;
  } cases[] = {
      // Comm type 0 is the caller on standard I/O, as BBSes on Unix write it.
      {"DOOR32.SYS/local.SYS", 38400, 0, "Local Sysop", "Sysop", 255, 1440, 1, 2},
      {"DOOR32.SYS/serial.SYS", 38400, 4, "Hank Morales", "Hank", 100, 60, 1, 1},
      {"DOOR32.SYS/telnet.SYS", 115200, 11, "Sarah Lindqvist", "frostbyte", 50, 74, 1, 3},
  };
  for (const auto& c : cases) {
    // Without this a field that the loader failed to set could still hold the previous sample's
    // value and pass.
    reset();
    ASSERT_TRUE(read_with(kestrix::load_door32_sys, sample_path(c.sample))) << c.sample;
    EXPECT_EQ(kx_control.dropfile_kind, kestrix::kDropDoor32Sys) << c.sample;
    EXPECT_EQ(kx_control.baud, c.baud) << c.sample;
    EXPECT_EQ(kx_control.caller_record, c.record) << c.sample;
    // The flag is needed because 0 is a real record number here: the local sample has record 0 and
    // is still expected to be known.
    EXPECT_EQ(kx_control.caller_record_known, 1) << c.sample;
    EXPECT_STREQ(kx_control.caller_name, c.name) << c.sample;
    EXPECT_STREQ(kx_control.caller_alias, c.alias) << c.sample;
    EXPECT_EQ(kx_control.caller_security, c.security) << c.sample;
    EXPECT_EQ(kx_control.caller_minutes_left, c.minutes) << c.sample;
    EXPECT_EQ(kx_control.caller_ansi, c.ansi) << c.sample;
    EXPECT_EQ(kx_control.node_number, c.node) << c.sample;
  }
}

// Each row pairs a comm type with a kind of descriptor. A telnet handle has to be a socket and a
// serial one a terminal; on a mismatch the file is still read, the caller falls back to stdio, and
// one note is recorded.
TEST_F(ModernDropFileTest, Door32HandleBecomesTheLineOnlyWhenItIsOpenAndOfItsKind) {
  const Handles h;
  // Stops the test where no pseudo-terminal is to be had; otherwise the serial row would write -1
  // and fail for the wrong reason.
  ASSERT_GE(h.pty_slave, 0);
  enum Kind { kSocket, kTerminal, kPipe, kClosed, kMinusOne, kZero };
  // The table is static and cannot hold numbers known only at run time, so it names a kind and
  // this turns the kind into the number. kZero leaves the switch and returns 0, the number of
  // standard input.
  const auto number = [&](Kind kind) {
    switch (kind) {
      case kSocket: return h.sockets[0];
      case kTerminal: return h.pty_slave;
      case kPipe: return h.pipe_ends[0];
      case kClosed: return h.closed;
      case kMinusOne: return -1;
      case kZero: break;
    }
    return 0;
  };
  static const struct {
    const char* name;
    int comm_type;
    Kind handle;
    const char* line_format;  // %d: the handle
    bool noted;
  } cases[] = {
      {"telnet on an open socket", 2, kSocket, "fd:%d,telnet", false},
      {"serial on an open terminal", 1, kTerminal, "fd:%d", false},
      {"telnet handle -1", 2, kMinusOne, "stdio", true},
      {"telnet handle 0", 2, kZero, "stdio", true},
      {"telnet on a closed descriptor", 2, kClosed, "stdio", true},
      {"telnet on a pipe", 2, kPipe, "stdio", true},
      {"serial on a socket", 1, kSocket, "stdio", true},
      {"standard I/O ignores the handle", 0, kSocket, "stdio", false},
      {"standard I/O with handle -1", 0, kMinusOne, "stdio", false},
  };
  for (const auto& c : cases) {
    const int handle = number(c.handle);
    // The eleven lines in order are comm type, handle, baud rate, board, record number, real name,
    // alias, security, minutes, emulation and node. Only the first two vary here.
    dir.write("DOOR32.SYS", dos_lines({std::to_string(c.comm_type), std::to_string(handle), "0", "Test BBS", "7",
                                       "Jane Caller", "jc", "20", "30", "1", "1"}));
    reset();
    ASSERT_TRUE(read_with(kestrix::load_door32_sys, "DOOR32.SYS")) << c.name;
    char expected[64];
    // With handle 9 the format "fd:%d,telnet" gives "fd:9,telnet". The "stdio" format has no %d,
    // and printf functions ignore surplus arguments, so one call serves both kinds of row.
    std::snprintf(expected, sizeof expected, c.line_format, handle);
    EXPECT_STREQ(kestrix::dropfile_line, expected) << c.name;
    // The rate in the file is 0 in every row, comm type 0 included, and has to come out as 38400.
    EXPECT_EQ(kx_control.baud, 38400u) << c.name << ": a rate of 0 on a remote line";
    // Comm type 0 never looks at the handle, so even -1 passes there without a note. A note is
    // owed only when the file asked for a handle and did not get it.
    EXPECT_EQ(notes().size(), c.noted ? 1u : 0u) << c.name;
  }
}

// Emulation 0 turns all three flags off, 2 adds AVATAR to ANSI and 3 adds RIP to ANSI; 4 and 9
// count as plain ANSI. Record numbers count from 1 in the file and from 0 in kx_control, so
// "99999" becomes 99998, while "0" and "-1" leave the record at 0 and not known.
TEST_F(ModernDropFileTest, Door32EmulationsAndRecordNumbers) {
  static const struct {
    const char* emulation;
    const char* record;
    uint8_t ansi, avatar, rip;
    uint8_t known;
    uint32_t caller_record;
  } cases[] = {
      {"0", "1", 0, 0, 0, 1, 0},  {"1", "99999", 1, 0, 0, 1, 99998}, {"2", "2", 1, 1, 0, 1, 1},
      {"3", "3", 1, 0, 1, 1, 2},  {"4", "0", 1, 0, 0, 0, 0},         {"9", "-1", 1, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    dir.write("DOOR32.SYS", dos_lines({"0", "0", "0", "Test BBS", c.record, "Jane Caller", "jc", "20", "30",
                                       c.emulation, "1"}));
    reset();
    ASSERT_TRUE(read_with(kestrix::load_door32_sys, "DOOR32.SYS")) << c.emulation;
    EXPECT_EQ(kx_control.caller_ansi, c.ansi) << c.emulation;
    EXPECT_EQ(kx_control.caller_avatar, c.avatar) << c.emulation;
    EXPECT_EQ(kx_control.caller_rip, c.rip) << c.emulation;
    // Emulation and record number do not depend on each other and share a row only to save cases.
    // That is why the messages name the emulation above and the record from here on.
    EXPECT_EQ(kx_control.caller_record_known, c.known) << c.record;
    EXPECT_EQ(kx_control.caller_record, c.caller_record) << c.record;
  }
}

TEST_F(ModernDropFileTest, BrokenOrShortDoor32FilesAreRefusedAndChangeNothing) {
  const std::vector<std::string> good = {"2", "-1", "0", "Test BBS", "7", "Jane Caller", "jc", "20", "30", "1", "1"};
  static const struct {
    const char* name;
    int line;  // 1-based; 0 = cut the file instead
    const char* text;
    // Used only when line is 0. A keep of 10 drops the eleventh line, the node number, and a keep
    // of 0 leaves no bytes at all.
    size_t keep;
  } cases[] = {
      {"comm type 3", 1, "3", 0},       {"comm type a word", 1, "telnet", 0}, {"comm type empty", 1, "", 0},
      {"handle a word", 2, "sock", 0},  {"ten lines", 0, "", 10},           {"empty file", 0, "", 0},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so that one breakage does not carry over into the next.
    std::vector<std::string> lines = good;
    if (c.line > 0) {
      lines[c.line - 1] = c.text;
    } else {
      lines.resize(c.keep);
    }
    dir.write("DOOR32.SYS", dos_lines(lines));
    reset();
    // A name planted before the read. After reset() the field is empty, and an empty field could
    // not tell a loader that left it alone from one that cleared it.
    kx_copy_text(kx_control.caller_name, "Before", sizeof kx_control.caller_name);
    EXPECT_FALSE(read_with(kestrix::load_door32_sys, "DOOR32.SYS")) << c.name;
    EXPECT_STREQ(kx_control.caller_name, "Before") << c.name;
    EXPECT_STREQ(kestrix::dropfile_line, "") << c.name;
  }
}

TEST_F(ModernDropFileTest, BbsdevSamples) {
  // Sets the clock to 19:00 UTC for a logoff at 20:30 UTC, so 5400 seconds remain and the table
  // expects 90 minutes. The LL suffix matters: the product in milliseconds is about 1.8 million
  // million, far beyond 32 bits. The 32767 in other rows is the largest value an int16_t holds.
  fake.clock.set_ms((1798230600LL - 90 * 60) * 1000);  // 90 minutes before the stdio sample's logoff
  static const struct {
    const char* sample;
    bool reads;
    uint32_t baud;
    const char* line;
    const char* alias;
    uint8_t width;
    uint16_t rows;
    int16_t minutes;
    const char* charset;
    uint16_t security;
    uint16_t node;
    const char* note;  // a piece of the one note expected, or ""
  } cases[] = {
      {"BBSDEV.DRP/stdio.DRP", true, 38400, "stdio", "Frostbyte", 80, 25, 90, "UTF-8", 50, 3, ""},
      {"BBSDEV.DRP/socket.DRP", true, 38400, "stdio", "Ann Lee", 132, 37, 32767, "IBM437", 100, 2,
       "descriptor 5 is not an open socket"},
      {"BBSDEV.DRP/local_lf.DRP", true, 0, "", "Sam Sysop", 80, 25, 32767, "IBM437", 255, 1, ""},
      {"BBSDEV.DRP/bad_version.DRP", false, 0, "", "", 0, 0, 0, "", 0, 0, "line 1 is not a format version 1.x"},
      {"BBSDEV.DRP/short.DRP", false, 0, "", "", 0, 0, 0, "", 0, 0, "ends before line 9 of 19"},
  };
  for (const auto& c : cases) {
    reset();
    EXPECT_EQ(read_with(kestrix::load_bbsdev_drp, sample_path(c.sample)), c.reads) << c.sample;
    const std::vector<std::string> said = notes();
    if (c.note[0] == '\0') {
      EXPECT_TRUE(said.empty()) << c.sample << ": " << (said.empty() ? "" : said[0]);
    } else {
      // An assertion rather than an expectation, because said[0] is read next and would be out of
      // bounds on an empty list. The socket sample shows that a note does not mean refusal: it is
      // read, with stdio as its line.
      ASSERT_EQ(said.size(), 1u) << c.sample;
      EXPECT_NE(said[0].find(c.note), std::string::npos) << c.sample << ": " << said[0];
    }
    if (!c.reads) {
      EXPECT_NE(kx_control.dropfile_kind, kestrix::kDropBbsdevDrp) << c.sample;
      // A refused sample fills nothing in, so the remaining columns are not compared for it.
      continue;
    }
    EXPECT_EQ(kx_control.dropfile_kind, kestrix::kDropBbsdevDrp) << c.sample;
    EXPECT_EQ(kx_control.baud, c.baud) << c.sample;
    EXPECT_STREQ(kestrix::dropfile_line, c.line) << c.sample;
    EXPECT_STREQ(kx_control.caller_alias, c.alias) << c.sample;
    // The format gives an alias and no separate real name, so the same text is expected in both
    // fields.
    EXPECT_STREQ(kx_control.caller_name, c.alias) << c.sample;
    EXPECT_EQ(kx_control.caller_screen_width, c.width) << c.sample;
    EXPECT_EQ(kx_control.caller_screen_rows, c.rows) << c.sample;
    EXPECT_EQ(kx_control.caller_minutes_left, c.minutes) << c.sample;
    EXPECT_STREQ(kestrix::caller_charset, c.charset) << c.sample;
    EXPECT_EQ(kx_control.caller_security, c.security) << c.sample;
    EXPECT_EQ(kx_control.node_number, c.node) << c.sample;
    EXPECT_EQ(kx_control.caller_record_known, 0) << c.sample << ": its user key is no record number";
  }
}

TEST_F(ModernDropFileTest, BbsdevCommTypesAndBrokenLines) {
  const Handles h;
  ASSERT_GE(h.pty_slave, 0);
  // One good file serves as the base, and each case below replaces one or two of its lines.
  // Whatever a case refuses is thus owed to the replaced line and not to another fault in the
  // file.
  const std::vector<std::string> good = dropfile_test::lines_of(read_file(sample_path("BBSDEV.DRP/stdio.DRP")));
  const std::string socket = std::to_string(h.sockets[0]);
  const std::string terminal = std::to_string(h.pty_slave);
  // Not static, unlike the other tables, since some rows contain the descriptor numbers of this
  // run. Names with a NUL are built with an explicit length, as a plain literal would end at the
  // NUL. Literals are split after some hex escapes because a following b would be read as one more
  // hex digit.
  const struct {
    // At least one change per case is required: the failure message is made from the first.
    std::vector<std::pair<int, std::string>> changes;  // 1-based line, text
    bool reads;
    std::string line_or_refusal;  // the caller's line, or a piece of the refusal note
    // Counted from 0: UART base 02F8 gives port 1 and 03f8 gives port 0, with hex digits taken in
    // either case. Compared only when the file reads.
    int port;
  } cases[] = {
      {{{2, "socket"}, {3, socket}}, true, "fd:" + socket + ",telnet", 0},
      {{{2, "serial"}, {3, terminal}}, true, "fd:" + terminal, 0},
      {{{2, "serial"}, {3, socket}}, true, "stdio", 0},  // a socket is no serial device
      {{{2, "fossil"}, {3, "1"}}, true, "", 1},
      {{{2, "uart"}, {3, "02F8,3"}}, true, "", 1},
      {{{2, "uart"}, {3, "03f8,4"}}, true, "", 0},
      {{{2, "local"}}, true, "", 0},
      {{{2, "winserial"}, {3, "5"}}, false, "line 2 names a Windows serial handle", 0},
      {{{2, "modem"}}, false, "line 2 names no known", 0},
      {{{2, "stdio"}, {3, "0"}}, false, "line 3 should be empty", 0},
      {{{2, "socket"}, {3, ""}}, false, "line 3 is not a descriptor", 0},
      {{{2, "fossil"}, {3, "255"}}, false, "line 3 is not a FOSSIL port", 0},
      {{{2, "uart"}, {3, "3F8"}}, false, "line 3 is not IOBASE,IRQ", 0},
      {{{4, ""}}, false, "line 4 gives no user alias", 0},
      {{{4, " Frostbyte"}}, false, "line 4 has blanks at an end", 0},
      {{{4, "Frostbyte "}}, false, "line 4 has blanks at an end", 0},
      {{{4, std::string("Frost\0byte", 10)}}, false, "line 4 holds a control character", 0},
      {{{4, "Frost\tbyte"}}, false, "line 4 holds a control character", 0},
      {{{4, "Frost\x1b[2Jbyte"}}, false, "line 4 holds a control character", 0},
      {{{4, "Frost\xc2\x85""byte"}}, false, "line 4 holds a control character", 0},  // U+0085, next line
      {{{4, "Frost\xe2\x80\xa8""byte"}}, false, "line 4 holds a control character or a line end", 0},
      {{{4, "Frost\xe9""byte"}}, false, "line 4 is not UTF-8", 0},  // Latin-1, not UTF-8
      {{{4, "Frost\xc3"}}, false, "line 4 is not UTF-8", 0},          // cut short
      {{{4, "Frost\xc0\xaf"}}, false, "line 4 is not UTF-8", 0},     // an overlong '/'
      {{{4, "Frost\xed\xa0\x80"}}, false, "line 4 is not UTF-8", 0},  // a surrogate
      {{{4, "Frost\xf4\x90\x80\x80"}}, false, "line 4 is not UTF-8", 0},  // past U+10FFFF
      {{{4, std::string(255, 'a')}}, false, "line 4 is longer than 254 bytes", 0},
      {{{4, std::string(254, 'a')}}, true, "stdio", 0},
      {{{4, "\xf0\x9f\x98\x80 J\xc3\xb6rg"}}, true, "stdio", 0},  // an emoji and an umlaut are text
      {{{16, std::string("Sys\0op", 6)}}, false, "line 16 holds a control character", 0},
      {{{15, "Board\xff"}}, false, "line 15 is not UTF-8", 0},
      {{{5, "key\x7f"}}, false, "line 5 holds a control character", 0},
      {{{6, "wide"}}, false, "line 6 is not a screen width", 0},
      {{{7, "0"}}, false, "line 7 is not a screen height", 0},
      {{{8, "yes"}}, false, "line 8 is neither Y nor N", 0},
      {{{9, "y"}}, false, "line 9 is neither Y nor N", 0},
      {{{11, "tomorrow"}}, false, "line 11 is not an RFC 3339 time", 0},
      {{{11, "2026-12-25T21:30:00"}}, false, "line 11 is not an RFC 3339 time", 0},  // no zone
      {{{11, "2026-12-25T20:30:00.5Z"}}, true, "stdio", 0},
      {{{17, "admin"}}, false, "line 17 is neither sysop, cosysop nor a number", 0},
      {{{18, "three"}}, false, "line 18 is not a node number", 0},
      {{{19, ""}}, false, "line 19 is neither Y nor N", 0},
      {{{1, "1.1"}}, true, "stdio", 0},
      {{{1, "10"}}, false, "line 1 is not a format version", 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    // Takes off the one character of the line end that is still on each line, because dos_lines
    // adds a full CR LF again.
    for (const std::string& line : good) lines.push_back(line.substr(0, line.size() - 1));
    for (const auto& [number, text] : c.changes) lines[static_cast<size_t>(number - 1)] = text;
    dir.write("BBSDEV.DRP", dos_lines(lines));
    reset();
    const std::string what = c.changes[0].second + " on line " + std::to_string(c.changes[0].first);
    EXPECT_EQ(read_with(kestrix::load_bbsdev_drp, "BBSDEV.DRP"), c.reads) << what;
    if (c.reads) {
      EXPECT_EQ(std::string(kestrix::dropfile_line), c.line_or_refusal) << what;
      EXPECT_EQ(kx_control.port_number, c.port) << what;
    } else {
      ASSERT_FALSE(notes().empty()) << what;
      // Looks for a piece of the first note only, so the rest of its wording may change without
      // breaking the test.
      EXPECT_NE(notes()[0].find(c.line_or_refusal), std::string::npos) << what << ": " << notes()[0];
      EXPECT_STREQ(kx_control.caller_name, "") << what << ": a refused file changes nothing";
    }
  }
}

TEST_F(ModernDropFileTest, BbsdevNamesInUtf8AreKeptInCodePage437) {
  std::vector<std::string> lines;
  for (const std::string& line : dropfile_test::lines_of(read_file(sample_path("BBSDEV.DRP/stdio.DRP"))))
    lines.push_back(line.substr(0, line.size() - 1));
  lines[3] = "J\xc3\xb6rg \xe2\x82\xac";  // Jörg €
  lines[15] = "S\xc3\xa9""bastien";  // Sébastien
  dir.write("BBSDEV.DRP", dos_lines(lines));
  ASSERT_TRUE(read_with(kestrix::load_bbsdev_drp, "BBSDEV.DRP"));
  // The two UTF-8 bytes of the umlaut become one byte, and the three bytes of the euro sign become
  // a single question mark, so the length shrinks with the conversion.
  EXPECT_STREQ(kx_control.caller_alias, "J\x94rg ?") << "o-umlaut is 0x94; the euro sign has no glyph";
  EXPECT_STREQ(kx_control.operator_name, "S\x82""bastien");
}

TEST_F(ModernDropFileTest, TheStepPrefersBbsdevThenDoor32OverTheFilesWrittenBesideIt) {
  static const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;  // name, sample
    const char* bbsdev;        // the sample BBSDEV_DRP names; null = not set
    // Null and the empty string differ: null leaves launch_dropfile empty, while "" puts the
    // case's own directory there.
    const char* named;         // what -d names in the node directory ("" the directory); null = no -d
    uint8_t kind;
  } cases[] = {
      {"DOOR32.SYS over DORINFO1.DEF and DOOR.SYS written with it",
       {{"DORINFO1.DEF", "DORINFO1.DEF/ra_remote_node1.DEF"}, {"DOOR.SYS", "DOOR.SYS/gap52_remote.SYS"},
        {"door32.sys", "DOOR32.SYS/telnet.SYS"}},
       nullptr, nullptr, kestrix::kDropDoor32Sys},
      {"BBSDEV_DRP over all", {{"DOOR32.SYS", "DOOR32.SYS/telnet.SYS"}}, "BBSDEV.DRP/stdio.DRP", nullptr,
       kestrix::kDropBbsdevDrp},
      {"a refused BBSDEV.DRP: the search goes on", {{"DOOR.SYS", "DOOR.SYS/gap52_remote.SYS"}},
       "BBSDEV.DRP/bad_version.DRP", nullptr, kestrix::kDropDoorSys52},
      {"a drop file on the command line over BBSDEV_DRP", {{"DOOR.SYS", "DOOR.SYS/gap52_remote.SYS"}},
       "BBSDEV.DRP/stdio.DRP", "DOOR.SYS", kestrix::kDropDoorSys52},
      {"a directory on the command line over BBSDEV_DRP", {{"DOOR.SYS", "DOOR.SYS/gap52_remote.SYS"}},
       "BBSDEV.DRP/stdio.DRP", "", kestrix::kDropDoorSys52},
  };
  for (const auto& c : cases) {
    files_test::TempDir here;
    ASSERT_EQ(host::files().change_directory(here.root().c_str()), host::kDosOk);
    for (const auto& [name, sample] : c.files) here.write(name, read_file(sample_path(sample)));
    // Clears the variable left by the case before, which would otherwise win over the search.
    fake.process.env.clear();
    if (c.bbsdev != nullptr) {
      // Stored under another name than BBSDEV.DRP, so that the variable and not the file's name
      // leads the step to it.
      here.write("drop.drp", read_file(sample_path(c.bbsdev)));
      fake.process.env["BBSDEV_DRP"] = here.path("drop.drp");
    }
    reset();
    // Has to follow reset(), which zeroes the node number with the rest of kx_control.
    kx_control.node_number = 1;
    if (c.named != nullptr) {
      const std::string named = c.named[0] == '\0' ? here.root() : here.path(c.named);
      kx_copy_text(kx_control.launch_dropfile, named.c_str(), sizeof kx_control.launch_dropfile);
    }
    kestrix::run_drop_file_step();
    EXPECT_EQ(kx_control.dropfile_kind, c.kind) << c.name;
    // True for the refused BBSDEV.DRP alone: the variable was set, no -d overruled it, and yet
    // another file was used. Where -d wins, no note is asked for.
    if (c.bbsdev != nullptr && c.kind != kestrix::kDropBbsdevDrp && c.named == nullptr) {
      EXPECT_FALSE(notes().empty()) << c.name << ": the log hears why";
    }
  }
  fake.process.env.clear();
  // The process still stands in the last case's directory, whose TempDir has gone out of scope, so
  // it returns to the fixture's own before teardown.
  ASSERT_EQ(host::files().change_directory(dir.root().c_str()), host::kDosOk);
}

}  // namespace
