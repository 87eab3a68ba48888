// The caller checker's own pieces: the user record, the deny-list lines and
// comparison, its configuration keys, and the open that waits out a lock.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "app/caller_check.h"
#include "app/deny_list.h"
#include "app/user_record.h"
#include "files_test_support.h"
#include "host/fake/fake_host.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

namespace {

// A file of the library's, closed when the test is done with it.
class OpenFile {
 public:
  // The result of the open is not kept. A test has to check get() against nullptr before it reads
  // from the file.
  OpenFile(const std::string& path, uint8_t mode) { kx_file_open(path.c_str(), mode, KX_SHARE_COMPAT, &file_); }
  ~OpenFile() { kx_file_close(file_); }
  // The destructor closes the file, so a copy would close the same one a second time.
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  // Lends the file without giving it up; the pointer must not be used once this object is gone.
  kx_file* get() const { return file_; }

 private:
  kx_file* file_ = nullptr;
};

using tarnwell::UserRecord;

// Writes a length byte and then the characters, with no terminating zero. The length is given
// apart from the text so that the two can differ, and nothing here checks that the text fits the
// record.
void put_field(UserRecord& record, size_t offset, uint8_t length, const char* text) {
  record.bytes[offset] = length;
  std::memcpy(record.bytes + offset + 1, text, std::strlen(text));
}

TEST(UserRecord, FieldsBecomeStringsInPlace) {
  UserRecord record{};
  put_field(record, UserRecord::kNameOffset, 11, "Jane Caller");
  put_field(record, UserRecord::kPhoneOffset, 12, "612-555-0147");
  put_field(record, UserRecord::kBirthDateOffset, 8, "07-14-88");
  tarnwell::convert_user_record(record);
  EXPECT_STREQ(record.name(), "Jane Caller");
  EXPECT_STREQ(record.phone(), "612-555-0147");
  EXPECT_STREQ(record.birth_date(), "07-14-88");
}

TEST(UserRecord, ALengthLargerThanItsRoomIsCutToTheRoom) {
  UserRecord record{};
  // With no zero byte left in the record, each string can end only where the conversion puts a
  // terminator. The oversized lengths are written afterwards because this fill covers their bytes
  // as well. The lengths 255, 200 and 250 must come out as 91, 12 and 209 characters.
  std::memset(record.bytes, 'x', sizeof record.bytes);
  record.bytes[UserRecord::kNameOffset] = 255;
  record.bytes[UserRecord::kPhoneOffset] = 200;
  record.bytes[UserRecord::kBirthDateOffset] = 250;
  tarnwell::convert_user_record(record);
  EXPECT_EQ(std::strlen(record.name()), 91u);
  EXPECT_EQ(std::strlen(record.phone()), 12u);
  EXPECT_EQ(std::strlen(record.birth_date()), 209u) << "up to the record's last byte";
}

TEST(UserRecord, AClearedRecordHasEmptyFields) {
  UserRecord record{};
  tarnwell::convert_user_record(record);
  EXPECT_STREQ(record.name(), "");
  EXPECT_STREQ(record.phone(), "");
  EXPECT_STREQ(record.birth_date(), "");
}

TEST(DenyList, EntriesMatchWholeWithLettersOfEitherCase) {
  static const struct {
    const char* entry;
    const char* field;
    bool match;
  } cases[] = {
      {"SPAM KING", "Spam King", true},
      {"spam king", "SPAM KING", true},
      {"Spam King ", "Spam King", false},  // blanks count
      {" Spam King", "Spam King", false},
      {"Spam Kin", "Spam King", false},
      {"", "", true},                      // an empty line denies an empty field
      {"", "x", false},
      {"\xc4\xc4", "\xc4\xc4", true},      // other bytes as they are
      {"\x81", "\x9a", false},             // no case folding beyond a-z
      {"900-555-0199", "900-555-0199", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tarnwell::entries_match(c.entry, c.field), c.match) << '"' << c.entry << "\" vs \"" << c.field << '"';
  }
}

TEST(DenyList, LinesArePiecesOfAtMost256CharactersWithoutTheirLineFeed) {
  files_test::TempDir dir;
  const std::string long_line(300, 'a');
  // The literal is split after \x1a because the a of "after" is a hex digit and would become part
  // of the escape. The 300-character line gives pieces of 256 and 44, so four lines make five
  // pieces.
  dir.write("list.txt", "first\r\n" + long_line + "\r\n\r\nlast\x1a" "after the end\r\n");
  const OpenFile list(dir.path("list.txt"), KX_FILE_TEXT);
  ASSERT_NE(list.get(), nullptr);
  // Has to hold a piece of 256 characters and its terminating zero.
  char piece[tarnwell::kListPieceSize];
  // The null entries stand for the two pieces of the long line, which are compared with built
  // strings below.
  const char* expected[] = {"first", nullptr, nullptr, "", "last"};
  std::vector<std::string> pieces;
  size_t length = 0;
  // The buffer is used again for each piece, so every piece is copied into the vector before the
  // next call.
  while (tarnwell::next_list_line(list.get(), piece, &length)) {
    EXPECT_EQ(length, std::strlen(piece));
    pieces.emplace_back(piece);
  }
  // An assertion that ends the test, because the checks below index five elements.
  ASSERT_EQ(pieces.size(), 5u);
  EXPECT_EQ(pieces[0], expected[0]);
  EXPECT_EQ(pieces[1], std::string(256, 'a'));
  EXPECT_EQ(pieces[2], std::string(44, 'a'));
  EXPECT_EQ(pieces[3], expected[3]);
  EXPECT_EQ(pieces[4], expected[4]) << "text after Ctrl-Z is never read";
}

TEST(DenyList, ListHoldsComparesEveryPieceTheWayTheLinesRead) {
  // Behind 256 other characters these 44 begin exactly at the piece boundary, so the list holds
  // them as an entry of their own.
  const std::string y44(44, 'y');
  static const struct {
    const char* name;
    std::string list;
    std::string field;
    bool held;
  } cases[] = {
      {"CR LF lines", "one\r\nSpam King\r\nthree\r\n", "SPAM KING", true},
      {"bare LF lines", "one\nSpam King\n", "spam king", true},
      {"last line without a line end", "one\r\nSpam King", "Spam King", true},
      {"a CR inside a line is dropped", "Spam\r King\r\n", "Spam King", true},
      {"a blank line holds an empty field", "one\r\n\r\nthree\r\n", "", true},
      {"blanks count", "Spam King \r\n", "Spam King", false},
      {"nothing after Ctrl-Z", "one\r\n\x1aSpam King\r\n", "Spam King", false},
      {"the rest of a long line is a piece of its own", std::string(256, 'x') + y44 + "\r\n", y44, true},
      {"a long line's first piece is an entry too", std::string(256, 'x') + y44 + "\r\n", std::string(256, 'x'), true},
      {"a 255-character entry", std::string(255, 'z') + "\r\n", std::string(255, 'z'), true},
  };
  files_test::TempDir dir;
  for (const auto& c : cases) {
    dir.write("list.txt", c.list);
    // Opened anew in each round, so the search starts at the first line, and closed at the end of
    // the round before the next case writes the file again.
    const OpenFile list(dir.path("list.txt"), KX_FILE_TEXT);
    ASSERT_NE(list.get(), nullptr) << c.name;
    const tarnwell::WantedField wanted(tarnwell::EntryRule::kExact, c.field);
    EXPECT_EQ(tarnwell::list_holds(list.get(), wanted), c.held) << c.name;
  }
}

TEST(Settings, KeysOfAnyCaseSetTheirPathsAndTheLaterLineWins) {
  // The settings are global to the process. They are cleared here so that earlier values cannot
  // count, and at the end so that these paths do not reach another test.
  tarnwell::settings = {};
  tarnwell::on_config_keyword("SFUSERDAT", "C:\\BBS\\USERS.DAT");
  tarnwell::on_config_keyword("usernames", "names.txt");
  tarnwell::on_config_keyword("BirthDays", "dates.txt");
  tarnwell::on_config_keyword("PHONENUMBERS", "first.txt");
  tarnwell::on_config_keyword("PHONENUMBERS", "second.txt");
  tarnwell::on_config_keyword("SOMETHINGELSE", "ignored");
  EXPECT_STREQ(tarnwell::settings.user_file_path, "C:\\BBS\\USERS.DAT");
  EXPECT_STREQ(tarnwell::settings.name_list_path, "names.txt");
  EXPECT_STREQ(tarnwell::settings.birthday_list_path, "dates.txt");
  EXPECT_STREQ(tarnwell::settings.phone_list_path, "second.txt");
  tarnwell::settings = {};
}

// A child process that holds a write lock on a file until it is killed, as
// a BBS updating its user file would.
class LockingProcess {
 public:
  // Returns only after the child has reported over the pipe, so locked() is settled as soon as the
  // object exists.
  explicit LockingProcess(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) return;
    // A separate process is needed because record locks taken with fcntl belong to a process: a
    // lock held by the test itself would not stand in the way of its own open.
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(path.c_str(), O_RDWR);
      // The braces leave start and length at zero, which together with SEEK_SET locks the whole
      // file, however long it grows.
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      // F_SETLK fails at once if the lock cannot be had, so the parent gets a 0 instead of waiting
      // for a report.
      const char ok = (fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0) ? 1 : 0;
      [[maybe_unused]] ssize_t n = write(ready[1], &ok, 1);
      // The lock lasts only as long as the process, so the child sleeps here until the destructor
      // kills it.
      pause();
      _exit(0);
    }
    char ok = 0;
    if (read(ready[0], &ok, 1) == 1) locked_ = ok == 1;
    close(ready[0]);
    close(ready[1]);
  }
  ~LockingProcess() {
    // The test matters: pid_ is -1 if the pipe or the fork failed, and kill with -1 signals every
    // process the user may reach. Waiting after the kill makes sure the child is gone, and its
    // lock with it.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool locked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  bool locked_ = false;
};

TEST(OpenWithRetry, GivesUpOnALockedFileAfterThirtySeconds) {
  files_test::TempDir dir;
  dir.write("USERS.DAT", std::string(315, '\0'));
  harness::LocalSession session;  // the tries run the kernel step
  host::fake::FakeHost& fake = session.fake;
  LockingProcess bbs(dir.path("USERS.DAT"));
  // Without the lock the first try would succeed and the timing below would mean nothing.
  ASSERT_TRUE(bbs.locked());
  // Taken from the fake clock, so the limits below are in the session's time and not in real time.
  const int64_t started = fake.clock.seconds();
  kx_file* users = nullptr;
  const int error =
      tarnwell::open_with_retry(&users, dir.path("USERS.DAT").c_str(), KX_FILE_BINARY, KX_SHARE_DENY_NONE);
  EXPECT_EQ(error, host::kDosAccessDenied);
  EXPECT_EQ(users, nullptr);
  // More than 30 and at most 31 seconds: the tries go on until the limit has passed, and the last
  // wait may overrun it by one slice.
  EXPECT_GT(fake.clock.seconds(), started + 30);
  EXPECT_LE(fake.clock.seconds(), started + 31) << "no longer than the 30 seconds and one slice";
  EXPECT_GT(fake.idle.waits, 0) << "the processor was given away between tries";
}

TEST(OpenWithRetry, AMissingFileFailsAtOnce) {
  files_test::TempDir dir;
  // A bare fake host is enough, as this error is returned before any wait. The zero count of waits
  // at the end shows that a missing file is not tried again, unlike a locked one.
  host::fake::FakeHost fake;
  kx_file* users = nullptr;
  EXPECT_EQ(tarnwell::open_with_retry(&users, dir.path("NONE.DAT").c_str(), KX_FILE_BINARY, KX_SHARE_DENY_NONE),
            host::kDosFileNotFound);
  EXPECT_EQ(users, nullptr);
  EXPECT_EQ(fake.idle.waits, 0);
}

}  // namespace
