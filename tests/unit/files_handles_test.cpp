// Handles of the POSIX files service: create and create-new, access modes,
// truncating writes, seeks, rename, remove, attributes and file times.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "files_test_support.h"
#include "host/files.h"

namespace {

using files_test::posix;
using files_test::TempDir;

// The members open and write hide the POSIX calls of the same name inside the tests. Both go
// through the service, and each test starts with an empty directory of its own.
class HandlesTest : public ::testing::Test {
 protected:
  std::string dos(const std::string& relative) const { return dir.path(relative); }
  // Returns the DOS error unchecked, because many callers expect a refusal.
  int open(const std::string& relative, uint8_t mode, int* handle) {
    return posix().open(dos(relative).c_str(), mode, handle);
  }
  // Expects success and hands back the count of bytes taken. A test that wants a write refused
  // calls the service directly.
  size_t write(int handle, const std::string& bytes) {
    size_t done = 0;
    EXPECT_EQ(posix().write(handle, bytes.data(), bytes.size(), &done), host::kDosOk);
    return done;
  }
  TempDir dir;
};

// The third argument of create asks for a new file only. The text "first" must survive both
// refusals, which shows that the existing file was not truncated before the error was found.
TEST_F(HandlesTest, CreateNewRefusesAnExistingFileWhateverItsCase) {
  int handle = -1;
  ASSERT_EQ(posix().create(dos("NEW.DAT").c_str(), 0, true, &handle), host::kDosOk);
  write(handle, "first");
  posix().close(handle);
  EXPECT_EQ(posix().create(dos("NEW.DAT").c_str(), 0, true, &handle), host::kDosFileExists);
  // On a case-sensitive host new.dat would be a second, separate file, so the service has to look
  // for a match itself.
  EXPECT_EQ(posix().create(dos("new.dat").c_str(), 0, true, &handle), host::kDosFileExists);
  EXPECT_EQ(dir.read("NEW.DAT"), "first");
}

TEST_F(HandlesTest, CreateTruncatesTheFileUnderTheNameItHas) {
  // Longer than what is written next, so a create that failed to truncate would leave a visible
  // tail.
  dir.write("door.sys", "old contents");
  int handle = -1;
  ASSERT_EQ(posix().create(dos("DOOR.SYS").c_str(), 0, false, &handle), host::kDosOk);
  write(handle, "new");
  posix().close(handle);
  EXPECT_EQ(dir.read("door.sys"), "new");
  EXPECT_FALSE(dir.exists("DOOR.SYS")) << "no second file beside the BBS's own";
  // A missing directory is told apart from a missing file, as DOS does.
  EXPECT_EQ(posix().create(dos("nodir/x").c_str(), 0, false, &handle), host::kDosPathNotFound);
}

// In DOS an empty write sets the file's length to the current position. Here 11 bytes are written,
// the position goes back to 5, and "hello" remains.
TEST_F(HandlesTest, AWriteOfZeroBytesTruncatesAtThePosition) {
  int handle = -1;
  ASSERT_EQ(posix().create(dos("f").c_str(), 0, false, &handle), host::kDosOk);
  write(handle, "hello world");
  uint64_t position = 0;
  ASSERT_EQ(posix().seek(handle, 5, host::SeekFrom::kStart, &position), host::kDosOk);
  EXPECT_EQ(write(handle, ""), 0u);
  // Seeking to the end is how the new length is read back through the handle.
  EXPECT_EQ(posix().seek(handle, 0, host::SeekFrom::kEnd, &position), host::kDosOk);
  EXPECT_EQ(position, 5u);
  posix().close(handle);
  EXPECT_EQ(dir.read("f"), "hello");
}

TEST_F(HandlesTest, TheAccessModeOfAHandleIsEnforced) {
  dir.write("f", "data");
  int reader = -1, writer = -1;
  ASSERT_EQ(open("f", host::kAccessRead, &reader), host::kDosOk);
  ASSERT_EQ(open("f", host::kAccessWrite, &writer), host::kDosOk);
  char buffer[8];
  // Starts at a value no call here would report, so the zero below must have been stored by the
  // refused write.
  size_t done = 99;
  EXPECT_EQ(posix().write(reader, "x", 1, &done), host::kDosAccessDenied);
  EXPECT_EQ(done, 0u);
  // An empty write would cut the file at position 0, so it needs write access just as much as one
  // with data.
  EXPECT_EQ(posix().write(reader, "", 0, &done), host::kDosAccessDenied) << "nor truncate";
  EXPECT_EQ(posix().read(writer, buffer, sizeof buffer, &done), host::kDosAccessDenied);
  posix().close(reader);
  posix().close(writer);
  EXPECT_EQ(dir.read("f"), "data");

  // The low bits of the mode hold the access and the bits from 4 up the sharing, so 0x50 asks for
  // a valid access with sharing mode 5.
  static const struct {
    uint8_t mode;
    int expected;
  } modes[] = {
      {0x03, host::kDosInvalidAccess},  // no such access
      {0x50, host::kDosInvalidAccess},  // no such sharing mode
      {host::kAccessReadWrite | host::kShareDenyNone, host::kDosOk},
  };
  for (const auto& m : modes) {
    int handle = -1;
    EXPECT_EQ(open("f", m.mode, &handle), m.expected) << int{m.mode};
    if (m.expected == host::kDosOk) posix().close(handle);
  }
  // The loop above may have been given this number again, but it closed what it opened, so the
  // handle is stale either way.
  EXPECT_EQ(posix().close(reader), host::kDosInvalidHandle) << "closed twice";
  EXPECT_EQ(posix().read(1234, buffer, 1, &done), host::kDosInvalidHandle);
  int handle = -1;
  dir.make_dir("sub");
  EXPECT_EQ(open("sub", host::kAccessRead, &handle), host::kDosAccessDenied);
}

TEST_F(HandlesTest, SeeksAnswerThePositionFromTheStart) {
  dir.write("f", "0123456789");
  int handle = -1;
  ASSERT_EQ(open("f", host::kAccessRead, &handle), host::kDosOk);
  // The rows share one handle and depend on their order: the second starts at 4, where the first
  // ended, and reaches 6. The third counts from the end, 10 - 3 = 7.
  static const struct {
    int64_t offset;
    host::SeekFrom from;
    uint64_t expected;
  } seeks[] = {
      {4, host::SeekFrom::kStart, 4},
      {2, host::SeekFrom::kCurrent, 6},
      {-3, host::SeekFrom::kEnd, 7},
      {20, host::SeekFrom::kStart, 20},  // past the end, as DOS allows
  };
  for (const auto& s : seeks) {
    uint64_t position = 0;
    EXPECT_EQ(posix().seek(handle, s.offset, s.from, &position), host::kDosOk) << s.expected;
    EXPECT_EQ(position, s.expected);
  }
  uint64_t position = 0;
  // A position before the start must fail. Which error it gives is left open.
  EXPECT_NE(posix().seek(handle, -100, host::SeekFrom::kStart, &position), host::kDosOk);
  posix().close(handle);
}

TEST_F(HandlesTest, TheTableOfHandlesFillsUpAndEmptiesAgain) {
  dir.write("f", "");
  std::vector<int> handles;
  int handle = -1, error = host::kDosOk;
  // The limit of 1000 ends the loop if the table never fills. The last error is then still kDosOk,
  // and the check below fails instead of the test hanging.
  while ((error = open("f", host::kAccessRead, &handle)) == host::kDosOk && handles.size() < 1000) {
    handles.push_back(handle);
  }
  EXPECT_EQ(error, host::kDosTooManyOpenFiles);
  EXPECT_GE(handles.size(), 20u) << "at least as many as DOS's FILES=20";
  // DOS gives 0 to 4 to standard input, output, error, the auxiliary device and the printer.
  for (int h : handles) EXPECT_GE(h, 5) << "never one of DOS's standard handles";
  for (int h : handles) posix().close(h);
  // Shows that closing frees the slots and that a full table is not a lasting state.
  EXPECT_EQ(open("f", host::kAccessRead, &handle), host::kDosOk);
  posix().close(handle);
}

// Both names are matched without regard to case, and the target keeps the spelling it has on disk:
// door.sys gets the new contents and no DOOR.SYS appears.
TEST_F(HandlesTest, RenameReplacesTheTarget) {
  dir.write("new.tmp", "new");
  dir.write("door.sys", "old");
  EXPECT_EQ(posix().rename(dos("NEW.TMP").c_str(), dos("DOOR.SYS").c_str()), host::kDosOk);
  EXPECT_EQ(dir.read("door.sys"), "new");
  EXPECT_FALSE(dir.exists("DOOR.SYS"));
  EXPECT_FALSE(dir.exists("new.tmp"));
  // The source was moved away above, so this is a missing file. In the next call the source exists
  // and the target's directory does not.
  EXPECT_EQ(posix().rename(dos("new.tmp").c_str(), dos("x").c_str()), host::kDosFileNotFound);
  EXPECT_EQ(posix().rename(dos("door.sys").c_str(), dos("nodir/x").c_str()), host::kDosPathNotFound);
}

TEST_F(HandlesTest, RemoveTakesFilesOnly) {
  dir.write("gone.txt", "");
  dir.make_dir("sub");
  EXPECT_EQ(posix().remove(dos("GONE.TXT").c_str()), host::kDosOk);
  EXPECT_FALSE(dir.exists("gone.txt"));
  EXPECT_EQ(posix().remove(dos("gone.txt").c_str()), host::kDosFileNotFound);
  EXPECT_EQ(posix().remove(dos("sub").c_str()), host::kDosAccessDenied);
}

// Read-only comes from the file's permissions and hidden from a leading dot. Directories carry no
// archive bit, hidden or not.
TEST_F(HandlesTest, AttributesComeFromTheHostFile) {
  dir.write("plain.txt", "");
  dir.write("locked.txt", "");
  chmod(dir.path("locked.txt").c_str(), 0444);
  dir.write(".hidden", "");
  dir.make_dir("sub");
  dir.make_dir(".hdir");
  static const struct {
    const char* name;
    uint16_t expected;
  } cases[] = {
      {"plain.txt", host::kAttrArchive},
      {"LOCKED.TXT", host::kAttrArchive | host::kAttrReadOnly},
      {".hidden", host::kAttrArchive | host::kAttrHidden},
      {"SUB", host::kAttrDirectory},
      {".hdir", host::kAttrDirectory | host::kAttrHidden},
  };
  for (const auto& c : cases) {
    // All bits set beforehand, so a call that stores nothing cannot pass.
    uint16_t attributes = 0xFFFF;
    EXPECT_EQ(posix().get_attributes(dos(c.name).c_str(), &attributes), host::kDosOk) << c.name;
    EXPECT_EQ(attributes, c.expected) << c.name;
  }
  uint16_t attributes = 0;
  EXPECT_EQ(posix().get_attributes(dos("missing").c_str(), &attributes), host::kDosFileNotFound);
  EXPECT_EQ(posix().get_attributes("C:\\", &attributes), host::kDosOk);
  EXPECT_EQ(attributes, host::kAttrDirectory);
}

// The attribute answers whether the caller could write the file, so the same file can be read-only
// for one user and not for another. Mode bits alone would not tell.
TEST_F(HandlesTest, ReadOnlyMeansThisProcessMayNotWriteIt) {
  ASSERT_EQ(geteuid(), 0u) << "this test gives a file to another user, which needs root (as CI runs the tests)";
  // The other user must be able to enter the directory, or the calls below would fail for a reason
  // that has nothing to do with the files.
  chmod(dir.root().c_str(), 0755);
  dir.write("theirs.sys", "");  // the BBS user's drop file, mode 0644
  dir.write("mine.sys", "");    // root's, mode 0644
  ASSERT_EQ(chown(dir.path("theirs.sys").c_str(), 65534, 65534), 0);
  auto read_only = [&](const char* name) {
    uint16_t attributes = 0;
    posix().get_attributes(dir.path(name).c_str(), &attributes);
    return (attributes & host::kAttrReadOnly) != 0;
  };
  EXPECT_FALSE(read_only("theirs.sys")) << "root may write another user's 0644 file";
  EXPECT_FALSE(read_only("mine.sys"));
  // Only one int comes back, so three answers are packed into it: bit 0 for theirs.sys being
  // read-only, bit 1 for mine.sys, bit 2 for the refused open.
  const int as_nobody = files_test::as_unprivileged([&] {
    int handle = -1;
    const bool refused = posix().open(dir.path("mine.sys").c_str(), host::kAccessWrite, &handle) ==
                         host::kDosAccessDenied;
    return int{read_only("theirs.sys")} | int{read_only("mine.sys")} << 1 | int{refused} << 2;
  });
  // Bits 1 and 2 set and bit 0 clear: mine.sys is read-only and cannot be opened for writing,
  // theirs.sys is writable.
  EXPECT_EQ(as_nobody, 0b110) << "the owner may write its file; another user may not";
}

// The host alone would not give these answers. Root may write a 0444 file, and removing a name
// depends on the directory's permissions and not the file's, so the service must check the
// attribute itself.
TEST_F(HandlesTest, AReadOnlyFileIsNeitherWrittenNorRemoved) {
  dir.write("f", "keep");
  ASSERT_EQ(posix().set_attributes(dos("F").c_str(), host::kAttrReadOnly | host::kAttrArchive), host::kDosOk);
  struct stat info {};
  stat(dir.path("f").c_str(), &info);
  // 0222 covers the write bits of owner, group and others; all three must go.
  EXPECT_EQ(info.st_mode & 0222, 0u);
  int handle = -1;
  EXPECT_EQ(open("f", host::kAccessWrite, &handle), host::kDosAccessDenied);
  EXPECT_EQ(posix().create(dos("f").c_str(), 0, false, &handle), host::kDosAccessDenied);
  EXPECT_EQ(posix().remove(dos("f").c_str()), host::kDosAccessDenied);
  EXPECT_EQ(dir.read("f"), "keep");
  ASSERT_EQ(open("f", host::kAccessRead, &handle), host::kDosOk) << "reading stays allowed";
  posix().close(handle);

  // Hidden and system are accepted and change nothing; clearing read-only
  // gives the file back its write permission.
  ASSERT_EQ(posix().set_attributes(dos("f").c_str(), host::kAttrHidden | host::kAttrSystem), host::kDosOk);
  ASSERT_EQ(open("f", host::kAccessWrite, &handle), host::kDosOk);
  posix().close(handle);
  EXPECT_EQ(posix().set_attributes(dos("missing").c_str(), 0), host::kDosFileNotFound);
}

// As in DOS, the attribute applies to later opens and not to the handle that create returns.
// Without this a program could never fill a file it creates read-only.
TEST_F(HandlesTest, CreatingReadOnlyLeavesTheNewHandleWritable) {
  int handle = -1;
  ASSERT_EQ(posix().create(dos("ro").c_str(), host::kAttrReadOnly, true, &handle), host::kDosOk);
  EXPECT_EQ(write(handle, "written"), 7u);
  posix().close(handle);
  uint16_t attributes = 0;
  posix().get_attributes(dos("ro").c_str(), &attributes);
  EXPECT_EQ(attributes, host::kAttrReadOnly | host::kAttrArchive);
  EXPECT_EQ(dir.read("ro"), "written");
}

TEST_F(HandlesTest, FileTimeIsTheLastWriteInLocalTime) {
  dir.write("f", "");
  // Stamped before the open, and opened only for reading, so nothing moves the time before it is
  // read back.
  ASSERT_NE(files_test::stamp_1994_12_05_130742(dir.path("f")), -1);
  int handle = -1;
  ASSERT_EQ(open("f", host::kAccessRead, &handle), host::kDosOk);
  uint16_t date = 0, time = 0;
  EXPECT_EQ(posix().file_time(handle, &date, &time), host::kDosOk);
  posix().close(handle);
  EXPECT_EQ(date, (14 << 9) | (12 << 5) | 5);
  // The stamp's 42 seconds are stored as 21, because DOS counts in steps of two.
  EXPECT_EQ(time, (13 << 11) | (7 << 5) | 21);
}

}  // namespace
