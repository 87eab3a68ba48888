// Find first / find next of the POSIX files service: DOS wildcards, the
// attribute-mask rules, the entry fields, and searches that DOS never ends.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "files_test_support.h"
#include "host/files.h"
#include "host/posix/files_wildcard.h"

namespace {

using files_test::posix;
using files_test::ScopedEnv;
using files_test::TempDir;
using host::FindBlockLayout;

// Wildcard rows compare the blank-padded 8.3 form, so "DOOR.*" takes "door": its extension is
// three blanks, which '?' accepts. Rows without a wildcard compare the whole name instead, which
// is why longfilename.txt can match there and not under "*.*".
TEST(DosPattern, MatchesAsDosDoesOnEightThreeNames) {
  static const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "DOOR.SYS", true},
      {"*.*", "README", true},
      {"*.*", "longfilename.txt", false},  // DOS could not see it
      {"*.*", "two.dots.txt", false},
      {"*.*", ".profile", false},
      {"*", "README", true},
      {"*", "DOOR.SYS", false},  // "*" has a blank extension
      {"*.SYS", "door.sys", true},
      {"*.SYS", "door.sy", false},
      {"DOOR.*", "door", true},
      {"D*.S*", "DORINFO1.SAV", true},
      {"DORINFO?.DEF", "DORINFO1.DEF", true},
      {"DORINFO?.DEF", "DORINFO.DEF", true},  // '?' also matches the blank
      {"DORINFO?.DEF", "DORINFO12.DEF", false},
      {"?.TXT", "AB.TXT", false},
      {"A*Z.TXT", "ABC.TXT", true},  // '*' ends the part: the Z is never looked at
      {"LONGERNAME*.*", "LONGERNA.TXT", true},  // DOS drops what does not fit
      // No wildcards: one name, compared without regard to case.
      {"door.sys", "DOOR.SYS", true},
      {"DOOR.", "DOOR", true},
      {"DOOR", "DOOR.SYS", false},
      {"longfilename.txt", "LongFileName.TXT", true},
      {"two.dots.txt", "TWO.DOTS.TXT", true},
      {"longfilename.txt", "longfilename.tx", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::posix_files_detail::DosPattern(c.pattern).matches(c.name), c.matches)
        << c.pattern << " vs " << c.name;
  }
}

// One directory entry copied out of a find block, so that a later find_next on the same block
// cannot change what a test is still comparing.
struct Found {
  std::string name;
  uint8_t attributes;
  uint16_t time, date;
  uint32_t size;
};

Found entry_of(const uint8_t* block) {
  Found f;
  f.name = reinterpret_cast<const char*>(block + FindBlockLayout::kName);
  f.attributes = block[FindBlockLayout::kAttribute];
  // Time and date are stored low byte first: bytes 0x85, 0x1D give 0x1D85. The shift promotes to
  // int, hence the cast back.
  f.time = static_cast<uint16_t>(block[FindBlockLayout::kTime] | block[FindBlockLayout::kTime + 1] << 8);
  f.date = static_cast<uint16_t>(block[FindBlockLayout::kDate] | block[FindBlockLayout::kDate + 1] << 8);
  // Copied bytewise because nothing promises that the size field is aligned for a 32-bit read.
  std::memcpy(&f.size, block + FindBlockLayout::kSize, 4);  // the test machine is little-endian too
  return f;
}

// Every name a search finds, joined with spaces; or "error N" when
// find_first fails.
std::string names_found(const std::string& pattern, uint16_t mask) {
  // The block is both the answer and the search's own state: find_next goes on from what
  // find_first put there, so the loop below must pass the same one.
  uint8_t block[host::kFindBlockSize] = {};
  const int error = posix().find_first(pattern.c_str(), mask, block);
  if (error != host::kDosOk) return "error " + std::to_string(error);
  // Names are joined in the order the service returns them, and the expected strings rely on it:
  // capitals sort before small letters, so SUBDIR comes ahead of readme.txt.
  std::string names = entry_of(block).name;
  while (posix().find_next(block) == host::kDosOk) names += " " + entry_of(block).name;
  return names;
}

// Each entry stands for one rule: a normal file, a read-only one, a hidden one, a directory, and
// two names that do not fit 8.3. Adding a file here changes the expected lists of the tests below.
class FindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("DOOR.SYS", "door");
    dir.write("readme.txt", "");
    chmod(dir.path("readme.txt").c_str(), 0444);
    dir.write(".hidden", "");
    dir.make_dir("SUBDIR");
    dir.write("longfilename.txt", "");
    dir.write("two.dots.txt", "");
  }
  // The backslash is deliberate: the host's directory is followed by a DOS separator, which the
  // service has to understand.
  std::string in_dir(const char* pattern) const { return dir.root() + "\\" + pattern; }
  TempDir dir;
};

// The directory and hidden bits add entries to the normal files and do not filter them: "*.*" with
// the directory bit still lists DOOR.SYS. The read-only and archive bits make no difference. An
// empty pattern leaves a path ending in a separator, which finds nothing.
TEST_F(FindTest, TheAttributeMaskLetsHiddenAndDirectoryEntriesIn) {
  static const struct {
    const char* pattern;
    uint16_t mask;
    const char* expected;
  } cases[] = {
      {"*.*", 0, "DOOR.SYS readme.txt"},  // normal files, read-only included
      {"*.*", host::kAttrReadOnly | host::kAttrArchive, "DOOR.SYS readme.txt"},
      {"*.*", host::kAttrDirectory, ". .. DOOR.SYS SUBDIR readme.txt"},
      {"*", host::kAttrDirectory, ". .. SUBDIR"},
      {"subdir", 0, "error 18"},
      {"subdir", host::kAttrDirectory, "SUBDIR"},
      {".hidden", 0, "error 18"},
      {".hidden", host::kAttrHidden, ".hidden"},
      {"*.*", host::kAttrVolume, "error 18"},  // a host has no volume label
      {"LONGFILENAME.TXT", 0, "longfilename"},  // an exact name finds it, cut to 12
      {"two.dots.txt", 0, "two.dots.txt"},
      {"*.sys", 0, "DOOR.SYS"},
      {"*.bak", 0, "error 18"},
      {"nodir\\*.*", 0, "error 3"},
      {"", 0, "error 18"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names_found(in_dir(c.pattern), c.mask), c.expected) << c.pattern << " mask " << c.mask;
  }
}

TEST_F(FindTest, TheRootOfADriveHasNoDotEntries) {
  // The same directory shows "." and ".." when reached by its host path in the test above. Mapped
  // as drive D: it is a root, and a DOS root has neither.
  ScopedEnv d("KESTRIX_DRIVE_D", dir.root());
  EXPECT_EQ(names_found("D:\\*.*", host::kAttrDirectory), "DOOR.SYS SUBDIR readme.txt");
  EXPECT_EQ(names_found("d:/subdir/*.*", host::kAttrDirectory), ". ..");
  // An empty directory that exists answers 18, no more files, and not 3, which is kept for a
  // missing path.
  EXPECT_EQ(names_found("D:\\SUBDIR\\*.*", 0), "error 18");
}

TEST_F(FindTest, EntriesCarryAttributesTimeDateAndSize) {
  ASSERT_NE(files_test::stamp_1994_12_05_130742(dir.path("DOOR.SYS")), -1);
  uint8_t block[host::kFindBlockSize];
  // Filled with a non-zero pattern so that a byte the service leaves untouched shows up in the
  // checks below.
  std::memset(block, 0xAA, sizeof block);
  ASSERT_EQ(posix().find_first(in_dir("door.sys").c_str(), 0, block), host::kDosOk);
  const Found f = entry_of(block);
  EXPECT_EQ(f.name, "DOOR.SYS");
  EXPECT_EQ(f.attributes, host::kAttrArchive);
  // DOS packs the date as years since 1980, month and day: 14, 12 and 5 make 0x1D85, which is 5
  // December 1994.
  EXPECT_EQ(f.date, (14 << 9) | (12 << 5) | 5);
  // Seconds are kept in units of two, so 13:07:42 ends in 21 and the whole word is 0x68F5.
  EXPECT_EQ(f.time, (13 << 11) | (7 << 5) | 21);
  EXPECT_EQ(f.size, 4u);
  // DOOR.SYS takes eight bytes and its terminator the ninth, so the filling to check starts at
  // offset 9 of the name.
  for (size_t i = FindBlockLayout::kName + 9; i < host::kFindBlockSize; ++i) {
    EXPECT_EQ(block[i], 0) << "the name field is NUL-filled at " << i;
  }
}

// The size field has 32 bits. Cut to its low half, 5 GB would read as 1 GB, so the largest value
// stands for everything that does not fit.
TEST_F(FindTest, SizesOfFourGigabytesAndMoreAreClamped) {
  const int fd = ::open(dir.path("big.dat").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // Typed as off_t before the shift, since 5 << 30 overflows an int. The descriptor is closed
  // before the assertion, which returns from the test when it fails.
  const bool sparse = ftruncate(fd, off_t{5} << 30) == 0;
  ::close(fd);
  ASSERT_TRUE(sparse) << "the file system under /tmp cannot hold a sparse 5 GB file, which this test needs "
                         "(ext4, xfs, btrfs and tmpfs can)";
  uint8_t block[host::kFindBlockSize] = {};
  ASSERT_EQ(posix().find_first(in_dir("BIG.DAT").c_str(), 0, block), host::kDosOk);
  EXPECT_EQ(entry_of(block).size, 0xFFFFFFFFu);
}

// A DOS program never closes a search, so the service must reuse old slots. The displaced block
// must not carry on with the newer search that took its slot over.
TEST_F(FindTest, AForgottenSearchIsRecycledAndItsBlockThenFindsNoMore) {
  for (int i = 0; i < 3; ++i) dir.write("f" + std::to_string(i) + ".dat", "");
  const std::string pattern = in_dir("F*.DAT");
  uint8_t oldest[host::kFindBlockSize] = {};
  ASSERT_EQ(posix().find_first(pattern.c_str(), 0, oldest), host::kDosOk);
  std::vector<std::vector<uint8_t>> others;
  for (int i = 0; i < 40; ++i) {  // more than any table of searches holds
    others.emplace_back(host::kFindBlockSize);
    ASSERT_EQ(posix().find_first(pattern.c_str(), 0, others.back().data()), host::kDosOk);
  }
  EXPECT_EQ(posix().find_next(oldest), host::kDosNoMoreFiles) << "its slot went to a newer search";
  // Its find_first already returned f0.dat, so two more names follow before the end.
  uint8_t* newest = others.back().data();
  EXPECT_EQ(posix().find_next(newest), host::kDosOk);
  EXPECT_EQ(entry_of(newest).name, "f1.dat");
  EXPECT_EQ(posix().find_next(newest), host::kDosOk);
  EXPECT_EQ(posix().find_next(newest), host::kDosNoMoreFiles);
  EXPECT_EQ(posix().find_next(newest), host::kDosNoMoreFiles) << "and stays so";

  // No find_first ever filled this block, so whatever slot its bytes seem to name must be refused.
  uint8_t garbage[host::kFindBlockSize];
  std::memset(garbage, 0x5A, sizeof garbage);
  EXPECT_EQ(posix().find_next(garbage), host::kDosNoMoreFiles);
}

}  // namespace
