// DOS path resolution of the POSIX files service: case-insensitive names,
// separators, drive letters, DOS error codes for bad paths, and drives with
// their current directories.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "files_test_support.h"
#include "host/files.h"
#include "host/posix/files_service.h"
#include "host/posix/files_space.h"

namespace {

using files_test::as_unprivileged;
using files_test::posix;
using files_test::ScopedDirectory;
using files_test::ScopedEnv;
using files_test::TempDir;

// Opens a DOS path and returns its contents, or "error N".
std::string contents_of(const std::string& path) {
  int handle = -1;
  // Deny-none keeps this open from getting in the way of others on the same file.
  const int error = posix().open(path.c_str(), host::kAccessRead | host::kShareDenyNone, &handle);
  if (error != host::kDosOk) return "error " + std::to_string(error);
  char buffer[64] = {};
  size_t done = 0;
  posix().read(handle, buffer, sizeof buffer - 1, &done);
  posix().close(handle);
  // Built from the count, so contents with NUL bytes survive; more than 63 bytes would come back
  // cut.
  return std::string(buffer, done);
}

// A tree of mixed-case names for the lookups. Mixed.txt and MIXED.TXT must be two files, so the
// temporary directory has to be on a case-sensitive file system.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("door.sys", "lower");
    dir.make_dir("BBS");
    dir.make_dir("BBS/Nodes");
    dir.make_dir("BBS/Nodes/node1");
    dir.write("BBS/Nodes/node1/DORINFO1.DEF", "node one");
    dir.write("Mixed.txt", "Mixed");
    dir.write("MIXED.TXT", "UPPER");
  }
  TempDir dir;
};

// For "/mixed.txt" neither file is an exact match; 'I' sorts before 'i', so MIXED.TXT is taken.
// The order in which the host lists a directory must not decide this. Error 2 is "file not found",
// 3 "path not found" and 5 "access denied".
TEST_F(PathsTest, NamesAreFoundWithoutRegardToCase) {
  static const struct {
    const char* path;  // below the temporary directory
    const char* expected;
  } cases[] = {
      {"/door.sys", "lower"},
      {"/DOOR.SYS", "lower"},
      {"\\Door.Sys", "lower"},
      {"\\bbs\\nodes\\NODE1\\dorinfo1.def", "node one"},
      {"/bbs/NODES/node1/DORINFO1.DEF", "node one"},
      {"\\BBS/nodes\\Node1/Dorinfo1.Def", "node one"},
      {"\\bbs\\.\\nodes\\..\\NODES\\node1\\dorinfo1.def", "node one"},
      {"\\\\bbs\\\\nodes\\node1\\dorinfo1.def", "node one"},  // empty components skipped
      // The exact name wins; without one, the byte-wise smallest match.
      {"/Mixed.txt", "Mixed"},
      {"/MIXED.TXT", "UPPER"},
      {"/mixed.txt", "UPPER"},
      // A missing last name is "file not found", a missing directory "path not found".
      {"/missing.txt", "error 2"},
      {"/nodir/file.txt", "error 3"},
      {"\\bbs\\nodes\\node9\\dorinfo1.def", "error 3"},
      {"/door.sys/inside", "error 3"},  // a file is no directory
      {"/BBS", "error 5"},              // a directory is no file
  };
  for (const auto& c : cases) {
    EXPECT_EQ(contents_of(dir.root() + c.path), c.expected) << c.path;
  }
}

TEST_F(PathsTest, DriveLettersMapToDirectoriesFromTheEnvironment) {
  const TempDir missing_root;
  // A path inside a directory that exists, but never created itself.
  const std::string gone = missing_root.path("not-there");
  ScopedEnv d("KESTRIX_DRIVE_D", dir.root());
  ScopedEnv m("KESTRIX_DRIVE_M", gone);
  ScopedEnv q("KESTRIX_DRIVE_Q", std::nullopt);
  // C: has to be unset for the row that reaches the temporary directory through "/".
  ScopedEnv c("KESTRIX_DRIVE_C", std::nullopt);
  // Not static, unlike the other tables, because its paths depend on this run's temporary
  // directory.
  const struct {
    std::string path;
    const char* expected;
  } cases[] = {
      {"D:\\DOOR.SYS", "lower"},
      {"d:/bbs/nodes/node1/dorinfo1.def", "node one"},
      {"D:\\BBS\\..\\door.sys", "lower"},
      {"D:\\..\\door.sys", "error 3"},  // ".." stops at the drive's root
      {"Q:\\door.sys", "error 3"},      // an unmapped drive does not exist
      {"M:\\door.sys", "error 3"},      // mapped to a directory that is not there
      {"C:" + dir.root() + "\\door.sys", "lower"},  // C: is "/" when unmapped
      {"1:\\door.sys", "error 3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(contents_of(c.path), c.expected) << c.path;
  }
  // The mapping changes in the middle of the test and the next open must follow it, so the service
  // cannot keep a drive's directory from an earlier call. The trailing slash is part of the check.
  ScopedEnv mapped_c("KESTRIX_DRIVE_C", dir.root() + "/BBS/");
  EXPECT_EQ(contents_of("C:\\nodes\\node1\\dorinfo1.def"), "node one");
  // A leading backslash starts at the current drive's root, while a leading slash, as in the last
  // check, starts at the host's.
  EXPECT_EQ(contents_of("\\nodes\\node1\\dorinfo1.def"), "node one")
      << "no drive holds the working directory, so the current drive is C:, now mapped";
  EXPECT_EQ(contents_of(dir.root() + "/door.sys"), "lower")
      << "a path that starts with '/' is the host's own, whatever drive is current";
}

TEST_F(PathsTest, OverlongNamesAndPathsAreNotFoundPaths) {
  // Longer than the 255 bytes that common file systems allow for one name; the path built below
  // passes Linux's limit of 4096.
  const std::string long_name(300, 'x');
  std::string deep;
  while (deep.size() < 5000) deep += "\\sub";
  // In the first row just the last name is bad, which would normally be "file not found"; a name
  // that cannot exist counts as a bad path instead, and create has to agree.
  const struct {
    std::string path;
    int expected;
  } cases[] = {
      {"/" + long_name, host::kDosPathNotFound},
      {"/" + long_name + "/file", host::kDosPathNotFound},
      {deep + "\\file", host::kDosPathNotFound},
  };
  for (const auto& c : cases) {
    int handle = -1;
    const std::string path = dir.root() + c.path;
    // The message gives the length, as the path itself would flood the output.
    EXPECT_EQ(posix().open(path.c_str(), host::kAccessRead, &handle), c.expected) << c.path.size();
    EXPECT_EQ(posix().create(path.c_str(), 0, false, &handle), c.expected) << c.path.size();
  }
}

TEST_F(PathsTest, AnUnreadableDirectoryHidesWhatIsInIt) {
  dir.make_dir("locked");
  dir.write("locked/secret.txt", "x");
  chmod(dir.root().c_str(), 0755);
  // Comes after the write above, since mode 0 would keep an ordinary user from adding the file.
  chmod(dir.path("locked").c_str(), 0);
  // The case differs from the host's, so a match could only come from listing the directory, which
  // is not allowed.
  const std::string file = dir.path("locked/SECRET.TXT");
  const std::string pattern = dir.path("locked/*.*");
  const int outcome = as_unprivileged([&] {
    int handle = -1;
    uint8_t block[host::kFindBlockSize] = {};
    const int opened = posix().open(file.c_str(), host::kAccessRead, &handle);
    const int found = posix().find_first(pattern.c_str(), 0, block);
    // Two error codes in one int: 3 and 18 give 3 * 32 + 18 = 114, taken apart again by / and %.
    // This needs the second code to stay below 32.
    return opened * 32 + found;
  });
  ASSERT_NE(outcome, -1) << "could not become an unprivileged user";
  EXPECT_EQ(outcome / 32, host::kDosPathNotFound);
  // A search treats the unreadable directory as one without matches, while the open above calls it
  // a bad path.
  EXPECT_EQ(outcome % 32, host::kDosNoMoreFiles);
}

TEST_F(PathsTest, HostPathResolvesWhatExistsAndKeepsTheRest) {
  ScopedEnv d("KESTRIX_DRIVE_D", dir.root());
  ScopedEnv q("KESTRIX_DRIVE_Q", std::nullopt);
  // Components that exist get the host's spelling; the new last name keeps the caller's.
  EXPECT_EQ(posix().host_path("D:\\bbs\\NODES\\new.txt"), dir.path("BBS/Nodes/new.txt"));
  EXPECT_EQ(posix().host_path("d:/Door.Sys"), dir.path("door.sys"));
  // From the first missing component on, the rest is kept as typed, with the separators turned.
  EXPECT_EQ(posix().host_path("D:\\nodir\\sub\\x"), dir.path("nodir/sub/x"));
  // An empty string is the answer for a drive that is not mapped.
  EXPECT_EQ(posix().host_path("Q:\\x"), "");
}

// The process's real working directory, to hold against what the service reports; empty when it
// cannot be read.
std::string cwd() {
  char here[PATH_MAX];
  return getcwd(here, sizeof here) ? here : "";
}

// Drives D: and E: over two temporary directories; the working directory
// starts in D:\BBS.
class DrivesTest : public ::testing::Test {
 protected:
  // Static because it runs while the fixture's members are still being built, as the argument of
  // in_d.
  static std::string make_bbs(const TempDir& drive) {
    drive.make_dir("BBS");
    drive.make_dir("BBS/Nodes");
    return drive.path("BBS");
  }
  void SetUp() override { e.make_dir("sub"); }

  // Takes DOS's numbering, with 0 for the current drive and 1 for A:.
  std::string dos_directory(uint8_t drive) {
    char buffer[256];
    // Filled with letters so that a missing terminator would show up as extra text.
    std::memset(buffer, 'X', sizeof buffer);
    const int error = files.current_directory(drive, buffer, sizeof buffer);
    return error == host::kDosOk ? std::string(buffer) : "error " + std::to_string(error);
  }

  // Members are built in this order, and it matters: the directories, then the mappings that name
  // them, then the working directory inside D:, and last the service that has to find all this in
  // place.
  TempDir d;
  TempDir e;
  ScopedEnv map_d{"KESTRIX_DRIVE_D", d.root()};
  ScopedEnv map_e{"KESTRIX_DRIVE_E", e.root()};
  ScopedEnv unmap_q{"KESTRIX_DRIVE_Q", std::nullopt};
  ScopedDirectory in_d{make_bbs(d)};
  // A service of its own, so that the current drive is found afresh.
  host::posix_files_detail::PosixFilesService files;
  // Like contents_of, but through this fixture's own service, whose current directories the tests
  // change.
  std::string contents(const char* path) {
    int handle = -1;
    const int error = files.open(path, host::kAccessRead, &handle);
    if (error != host::kDosOk) return "error " + std::to_string(error);
    char buffer[64] = {};
    size_t done = 0;
    files.read(handle, buffer, sizeof buffer - 1, &done);
    files.close(handle);
    return std::string(buffer, done);
  }
};

TEST_F(DrivesTest, EachDriveKeepsItsOwnCurrentDirectory) {
  // Two numberings meet here: set_drive and current_drive count A: as 0, so D: is 3, while
  // current_directory counts it as 1. Hence kE + 1 for the same drive.
  constexpr uint8_t kD = 3, kE = 4;
  EXPECT_EQ(files.current_drive(), kD) << "the drive whose directory holds the working directory";
  EXPECT_EQ(dos_directory(0), "BBS");
  // A drive's root is the empty string, without a backslash.
  EXPECT_EQ(dos_directory(kE + 1), "");

  // A drive letter changes that drive's directory, not the current drive.
  EXPECT_EQ(files.change_directory("E:\\SUB"), host::kDosOk);
  EXPECT_EQ(files.current_drive(), kD);
  EXPECT_EQ(cwd(), d.path("BBS"));
  // Typed as SUB, reported as the host spells it.
  EXPECT_EQ(dos_directory(kE + 1), "sub");

  EXPECT_EQ(files.set_drive(kE), host::kDosOk);
  EXPECT_EQ(files.current_drive(), kE);
  // Changing the drive moves the whole process to the directory that drive remembers.
  EXPECT_EQ(cwd(), e.path("sub"));
  EXPECT_EQ(dos_directory(0), "sub");
  EXPECT_EQ(dos_directory(kD + 1), "BBS") << "D: remembers where it was";

  EXPECT_EQ(files.set_drive(kD), host::kDosOk);
  EXPECT_EQ(cwd(), d.path("BBS"));
  EXPECT_EQ(files.change_directory("nodes"), host::kDosOk);
  EXPECT_EQ(dos_directory(0), "BBS\\Nodes");
  // Two levels up from BBS\Nodes is the root of D:.
  EXPECT_EQ(files.change_directory("..\\.."), host::kDosOk);
  EXPECT_EQ(dos_directory(0), "");
  EXPECT_EQ(files.change_directory("\\bbs"), host::kDosOk);
  EXPECT_EQ(dos_directory(0), "BBS");
}

TEST_F(DrivesTest, BadDrivesAndDirectoriesAreRefused) {
  EXPECT_EQ(files.set_drive(16), host::kDosInvalidDrive);  // Q:
  EXPECT_EQ(files.set_drive(200), host::kDosInvalidDrive);
  // Drive 17 here is the same Q: as 16 above, and error 15 is "invalid drive".
  EXPECT_EQ(dos_directory(17), "error 15");
  EXPECT_EQ(files.change_directory("missing"), host::kDosPathNotFound);
  // The same unmapped drive counts as a bad path when it is part of one.
  EXPECT_EQ(files.change_directory("Q:\\"), host::kDosPathNotFound);
  EXPECT_EQ(files.change_directory(""), host::kDosPathNotFound);
  d.write("BBS/file", "");
  EXPECT_EQ(files.change_directory("file"), host::kDosPathNotFound);
  // None of the refused changes may have moved the process.
  EXPECT_EQ(cwd(), d.path("BBS"));

  // "BBS" needs four bytes with its NUL, one more than there is.
  char small[3];
  EXPECT_EQ(files.current_directory(0, small, sizeof small), host::kDosInvalidFunction)
      << "a directory that does not fit is refused, never cut";
  EXPECT_EQ(small[0], '\0');
}

TEST_F(DrivesTest, RelativePathsStartFromTheDrivesDirectory) {
  d.write("BBS/here.txt", "here");
  e.write("sub/there.txt", "there");
  EXPECT_EQ(files.change_directory("E:\\sub"), host::kDosOk);
  EXPECT_EQ(contents("HERE.TXT"), "here");
  // Without a separator after the colon the name starts at E:'s own directory, although D: is
  // current.
  EXPECT_EQ(contents("E:THERE.TXT"), "there");
  EXPECT_EQ(contents("e:..\\sub\\there.txt"), "there");
}

// Sectors per cluster double first, then the sector size. 100 MB is 204800 sectors, too many for
// 16 bits; at 4 sectors a cluster it is 51200. 1 TB at 32768 sectors of 512 bytes is 65536
// clusters, one too many, so the sector grows to 1024 and 32768 remain.
TEST(FreeSpace, ClustersGrowUntilTheCountsFitSixteenBits) {
  constexpr uint64_t kMB = 1 << 20;
  static const struct {
    uint64_t free_bytes, total_bytes;
    uint16_t sectors_per_cluster, bytes_per_sector, free_clusters, total_clusters;
  } cases[] = {
      {0, 0, 1, 512, 0, 0},
      {5 * kMB, 10 * kMB, 1, 512, 10240, 20480},
      {50 * kMB, 100 * kMB, 4, 512, 25600, 51200},
      {kMB << 20, kMB << 20, 32768, 1024, 32768, 32768},          // 1 TB
      {uint64_t{1} << 60, uint64_t{1} << 60, 32768, 32768, 65535, 65535},  // clamped
      {20 * kMB, 10 * kMB, 1, 512, 20480, 20480},  // never more free than there is
  };
  for (const auto& c : cases) {
    const host::DiskSpace s = host::posix_files_detail::dos_disk_space(c.free_bytes, c.total_bytes);
    EXPECT_EQ(s.sectors_per_cluster, c.sectors_per_cluster) << c.total_bytes;
    EXPECT_EQ(s.bytes_per_sector, c.bytes_per_sector) << c.total_bytes;
    EXPECT_EQ(s.free_clusters, c.free_clusters) << c.total_bytes;
    EXPECT_EQ(s.total_clusters, c.total_clusters) << c.total_bytes;
  }
}

TEST(FreeSpace, AnswersForTheCurrentDriveAndRefusesAMissingOne) {
  ScopedEnv q("KESTRIX_DRIVE_Q", std::nullopt);
  host::DiskSpace space;
  EXPECT_EQ(posix().free_space(0, &space), host::kDosOk);
  // The real disk is not known to the test, so it checks bounds and not values.
  EXPECT_GE(space.bytes_per_sector, 512);
  EXPECT_GE(space.total_clusters, space.free_clusters);
  EXPECT_EQ(posix().free_space(17, &space), host::kDosInvalidDrive);
}

}  // namespace
