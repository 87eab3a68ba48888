// What a write-back killed outright leaves beside the drop file goes at the
// next write-back of that file, and nothing else does.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "host/posix/files_leftovers.h"
#include "tests/unit/files_test_support.h"

namespace {

using host::posix_files_detail::is_replacement_name;
using host::posix_files_detail::remove_abandoned_replacements;

// A name matches if it is a dot, the file's exact name, another dot and exactly six letters or
// digits. Case counts, so .door.sys.a1B2c3 is not taken for a leftover of DOOR.SYS.
TEST(ReplacementLeftovers, OnlyTheReplacementsOwnNamesMatch) {
  static const struct {
    const char* entry;
    bool matches;
  } cases[] = {
      {".DOOR.SYS.a1B2c3", true},    {".DOOR.SYS.XXXXXX", true},    {".DOOR.SYS.000000", true},
      {".DOOR.SYS.a1B2c", false},    {".DOOR.SYS.a1B2c3d", false},  {".DOOR.SYS.a1-2c3", false},
      {".DOOR.SYS.a1 2c3", false},   {"DOOR.SYS.a1B2c3", false},    {".DOOR.SYSXa1B2c3", false},
      {".door.sys.a1B2c3", false},   {".CHAIN.TXT.a1B2c3", false},  {"..DOOR.SYS.a1B2c3", false},
      {".DOOR.SYS.a1B2c3~", false},  {"DOOR.SYS", false},           {".DOOR.SYS.", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_replacement_name(c.entry, "DOOR.SYS"), c.matches) << c.entry;
  // With an empty name the pattern would shrink to two dots and six characters, which this entry
  // fits.
  EXPECT_FALSE(is_replacement_name("..a1B2c3", "")) << "a file needs a name";
}

// The clean-up deletes files in a directory shared with the BBS, so the entries that must survive
// matter as much as the two that must go.
TEST(ReplacementLeftovers, GoBesideTheirFileAndNothingElseDoes) {
  files_test::TempDir dir;
  dir.write("DOOR.SYS", "COM1:\r\n");
  dir.write(".DOOR.SYS.k1LL3d", "COM1:\r\n38400\r\n");  // a write-back killed half way
  dir.write(".DOOR.SYS.Zz9Yy8", "");
  // Not the drop file's, or not a replacement's name, or not a file.
  const char* kept[] = {".DOOR.SYS.abc", ".DOOR.SYS.a1B2c3.bak", "DOOR.SYS.a1B2c3", ".CHAIN.TXT.a1B2c3",
                        ".DOOR.SYS.a1-2c3"};
  for (const char* name : kept) dir.write(name, "keep\n");
  dir.write("elsewhere", "precious\n");
  // This name and the directory's below fit the pattern in full, so only the kind of entry can
  // save them.
  ASSERT_EQ(symlink(dir.path("elsewhere").c_str(), dir.path(".DOOR.SYS.L1nk3d").c_str()), 0);
  dir.make_dir(".DOOR.SYS.D1rect");
  dir.make_dir("node2");
  dir.write("node2/.DOOR.SYS.n0de2x", "another node's\n");

  EXPECT_EQ(remove_abandoned_replacements(dir.path("DOOR.SYS")), 2);
  EXPECT_FALSE(dir.exists(".DOOR.SYS.k1LL3d"));
  EXPECT_FALSE(dir.exists(".DOOR.SYS.Zz9Yy8"));
  for (const char* name : kept) EXPECT_EQ(dir.read(name), "keep\n") << name;
  // lstat looks at the link itself; stat would follow it and pass on the target alone.
  struct stat link {};
  EXPECT_EQ(lstat(dir.path(".DOOR.SYS.L1nk3d").c_str(), &link), 0) << "a link is never ours";
  EXPECT_EQ(dir.read("elsewhere"), "precious\n");
  EXPECT_TRUE(dir.exists(".DOOR.SYS.D1rect"));
  EXPECT_EQ(dir.read("node2/.DOOR.SYS.n0de2x"), "another node's\n") << "only beside the file itself";
  EXPECT_EQ(dir.read("DOOR.SYS"), "COM1:\r\n");
}

// A lock is what tells a live writer's file from an abandoned one. An flock lock belongs to the
// open descriptor and not to the process, so it also holds against the clean-up called from this
// same test.
TEST(ReplacementLeftovers, OneThatAWriterStillHoldsStays) {
  files_test::TempDir dir;
  dir.write("DOOR.SYS", "COM1:\r\n");
  dir.write(".DOOR.SYS.busy01", "half");
  const int writer = open(dir.path(".DOOR.SYS.busy01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(flock(writer, LOCK_EX), 0);
  EXPECT_EQ(remove_abandoned_replacements(dir.path("DOOR.SYS")), 0);
  EXPECT_TRUE(dir.exists(".DOOR.SYS.busy01"));
  // Closing the only descriptor drops the lock, just as the end of a killed process would.
  close(writer);
  EXPECT_EQ(remove_abandoned_replacements(dir.path("DOOR.SYS")), 1) << "once its writer is gone";
}

// The service's own write-back clears what an earlier one left, and holds
// its own new file against another door's clean-up until it is in place.
TEST(ReplacementLeftovers, TheNextWriteBackClearsThemAndHoldsItsOwn) {
  files_test::TempDir dir;
  dir.write("DOOR.SYS", "COM1:\r\n");
  dir.write(".DOOR.SYS.k1LL3d", "COM1:\r\n38400\r\n");
  host::Files& files = *host::posix_files();
  int handle = -1;
  // The clean-up happens here, at the start of the replacement, so the old leftover is gone before
  // anything new is written.
  ASSERT_EQ(files.begin_replace(dir.path("DOOR.SYS").c_str(), &handle), host::kDosOk);
  EXPECT_FALSE(dir.exists(".DOOR.SYS.k1LL3d"));
  EXPECT_EQ(remove_abandoned_replacements(dir.path("DOOR.SYS")), 0) << "the new file is held while written";
  size_t written = 0;
  ASSERT_EQ(files.write(handle, "COM2:\r\n", 7, &written), host::kDosOk);
  // Passing true puts the new contents in place under the drop file's name.
  ASSERT_EQ(files.finish_replace(handle, true), host::kDosOk);
  EXPECT_EQ(dir.read("DOOR.SYS"), "COM2:\r\n");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.root())) ++entries;
  // Only DOOR.SYS is left: neither the old leftover nor the replacement's temporary name remains.
  EXPECT_EQ(entries, 1);
}

}  // namespace
