// DOS sharing modes of the POSIX files service, between opens in this
// process and against other processes: another door's open, and a record
// lock that a BBS holds on the data.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "files_test_support.h"
#include "host/files.h"

namespace {

using files_test::posix;
using files_test::TempDir;
using namespace host;  // the mode bits read best bare in the table

constexpr uint8_t R = kAccessRead, W = kAccessWrite, RW = kAccessReadWrite;

class SharingTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("USERS.DAT", std::string(1000, 'u')); }
  int open(uint8_t mode, int* handle) { return posix().open(file.c_str(), mode, handle); }
  TempDir dir;
  std::string file = dir.path("users.dat");
};

TEST_F(SharingTest, TwoOpensFollowTheDosSharingRules) {
  static const struct {
    uint8_t first, second;
    bool allowed;
  } cases[] = {
      {R | kShareDenyNone, R | kShareDenyNone, true},
      {R | kShareDenyNone, RW | kShareDenyNone, true},
      {RW | kShareDenyNone, RW | kShareDenyNone, true},
      {R | kShareDenyWrite, R | kShareDenyNone, true},
      {R | kShareDenyWrite, R | kShareDenyWrite, true},
      {R | kShareDenyWrite, W | kShareDenyNone, false},  // the first denies writing
      {W | kShareDenyNone, R | kShareDenyWrite, false},  // the second denies what the first does
      {R | kShareDenyRead, R | kShareDenyNone, false},
      {R | kShareDenyRead, W | kShareDenyNone, true},
      {W | kShareDenyRead, W | kShareDenyRead, true},    // neither reads
      {R | kShareDenyAll, R | kShareDenyNone, false},
      {W | kShareDenyAll, R | kShareDenyNone, false},
      {R | kShareDenyNone, R | kShareDenyAll, false},
      // Compatibility mode coexists as deny-none.
      {R | kShareCompat, R | kShareDenyWrite, true},
      {RW | kShareCompat, R | kShareDenyWrite, false},
      {R | kShareDenyWrite, R | kShareCompat, true},
      {R | kShareDenyWrite, W | kShareCompat, false},
      {R | kShareDenyAll, R | kShareCompat, false},
      {RW | kShareCompat, RW | kShareCompat, true},
  };
  for (const auto& c : cases) {
    int first = -1, second = -1;
    ASSERT_EQ(open(c.first, &first), kDosOk) << int{c.first};
    const int error = open(c.second, &second);
    EXPECT_EQ(error, c.allowed ? kDosOk : kDosAccessDenied)
        << "first 0x" << std::hex << int{c.first} << ", second 0x" << int{c.second};
    if (error == kDosOk) posix().close(second);
    posix().close(first);
    // Once the first is closed, nothing holds the second back.
    ASSERT_EQ(open(c.second, &second), kDosOk) << int{c.second};
    posix().close(second);
  }
}

TEST_F(SharingTest, CreateDoesNotTruncateAFileThatIsDeniedToWriters) {
  int holder = -1, created = -1;
  ASSERT_EQ(open(R | kShareDenyWrite, &holder), kDosOk);
  EXPECT_EQ(posix().create(file.c_str(), 0, false, &created), kDosAccessDenied);
  posix().close(holder);
  EXPECT_EQ(dir.read("USERS.DAT").size(), 1000u);
}

// A child process that holds something on the file until told to let go.
class Holder {
 public:
  // `hold` runs in the child and returns false when it failed.
  template <typename Hold>
  explicit Holder(Hold hold) {
    if (pipe(ready_) != 0 || pipe(release_) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      ::close(ready_[0]);
      ::close(release_[1]);
      const char answer = hold() ? 'y' : 'n';
      if (::write(ready_[1], &answer, 1) != 1) _exit(1);
      char go = 0;
      if (::read(release_[0], &go, 1) < 0) _exit(1);
      _exit(0);  // the exit lets go of every lock
    }
    ::close(ready_[1]);
    ::close(release_[0]);
    char answer = 0;
    holding_ = ::read(ready_[0], &answer, 1) == 1 && answer == 'y';
  }
  ~Holder() { release(); }
  bool holding() const { return holding_; }
  void release() {
    if (child_ <= 0) return;
    const char go = 'g';
    if (::write(release_[1], &go, 1) != 1) kill(child_, SIGKILL);
    int status = 0;
    waitpid(child_, &status, 0);
    ::close(ready_[0]);
    ::close(release_[1]);
    child_ = -1;
  }

 private:
  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  pid_t child_ = -1;
  bool holding_ = false;
};

// What a BBS does while it updates a user record: a classic POSIX lock on
// part of the file (length 0: from `start` to the end, however far).
bool lock_record(const std::string& path, short type, off_t start = 315, off_t length = 315) {
  const int fd = ::open(path.c_str(), O_RDWR);
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  return fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0;
}

TEST_F(SharingTest, ARecordWriteLockOfAnotherProgramRefusesEveryOpenUntilItGoes) {
  Holder bbs([&] { return lock_record(dir.path("USERS.DAT"), F_WRLCK); });
  ASSERT_TRUE(bbs.holding());
  int handle = -1;
  EXPECT_EQ(open(R | kShareDenyNone, &handle), kDosAccessDenied);
  EXPECT_EQ(open(RW | kShareDenyNone, &handle), kDosAccessDenied);
  bbs.release();
  ASSERT_EQ(open(R | kShareDenyNone, &handle), kDosOk);
  posix().close(handle);
}

TEST_F(SharingTest, AReadLockOfAnotherProgramRefusesOnlyWriters) {
  static const struct {
    const char* name;
    off_t start, length;
  } locks[] = {
      {"one record", 315, 315},
      {"the whole file, markers included", 0, 0},
  };
  for (const auto& lock : locks) {
    Holder bbs([&] { return lock_record(dir.path("USERS.DAT"), F_RDLCK, lock.start, lock.length); });
    ASSERT_TRUE(bbs.holding()) << lock.name;
    int reader = -1, other = -1, handle = -1;
    ASSERT_EQ(open(R | kShareDenyWrite, &reader), kDosOk) << lock.name;
    EXPECT_EQ(open(R | kShareDenyNone, &other), kDosOk) << lock.name;
    posix().close(other);
    EXPECT_EQ(open(W | kShareDenyNone, &handle), kDosAccessDenied) << lock.name;
    posix().close(reader);
    bbs.release();
    ASSERT_EQ(open(W | kShareDenyNone, &handle), kDosOk) << lock.name;
    posix().close(handle);
  }
}

TEST_F(SharingTest, AnotherDoorsOpenIsSeenAcrossProcesses) {
  Holder other_door([&] {
    int handle = -1;
    return posix().open(file.c_str(), kAccessRead | kShareDenyWrite, &handle) == kDosOk;
  });
  ASSERT_TRUE(other_door.holding());
  int handle = -1;
  EXPECT_EQ(open(RW | kShareDenyNone, &handle), kDosAccessDenied);
  ASSERT_EQ(open(R | kShareDenyNone, &handle), kDosOk);
  posix().close(handle);
  other_door.release();
  ASSERT_EQ(open(RW | kShareDenyNone, &handle), kDosOk);
  posix().close(handle);
}

}  // namespace

namespace {

// Behind the open's plain access denied, the extended error tells a refusal
// that waiting may end (another open holds the file) from one it will not
// (a directory); names that are not regular files are never opened at all,
// so an open cannot block on a FIFO or read /dev/zero for ever.
TEST_F(SharingTest, TheExtendedErrorTellsAHolderFromARefusalThatStays) {
  dir.make_dir("ADIR");
  ASSERT_EQ(mkfifo(dir.path("AFIFO").c_str(), 0600), 0);
  int holder = -1;
  ASSERT_EQ(open(R | kShareDenyAll, &holder), kDosOk);
  static const struct {
    const char* name;
    std::string path;
    int error, extended;
  } cases[] = {
      {"held by another open", "", kDosAccessDenied, kDosSharingViolation},
      {"a directory", "ADIR", kDosAccessDenied, kDosAccessDenied},
      {"a FIFO nobody writes", "AFIFO", kDosFileNotFound, kDosFileNotFound},
      {"a device", "/dev/zero", kDosFileNotFound, kDosFileNotFound},
  };
  for (const auto& c : cases) {
    const std::string path = c.path.empty() ? file : c.path[0] == '/' ? c.path : dir.path(c.path);
    int handle = -1;
    EXPECT_EQ(posix().open(path.c_str(), R | kShareDenyNone, &handle), c.error) << c.name;
    EXPECT_EQ(posix().extended_error(), c.extended) << c.name;
  }
  posix().close(holder);
}

}  // namespace
