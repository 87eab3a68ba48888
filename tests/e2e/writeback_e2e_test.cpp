// The drop file as the BBS gets it back: through a node's link to the BBS's
// own copy, never through a name someone planted, as private as it was, and
// whole (the old one) when the new one cannot be written.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bbs_fixture.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;

namespace fs = std::filesystem;

// The write-back upper-cases the caller's name: a mark that it happened.
constexpr char kReadName[] = "Jane Caller";
constexpr char kWrittenName[] = "JANE CALLER";

std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

TEST(WriteBack, GoesThroughALinkToTheFileItNames) {
  BbsDirectory bbs;
  TempDir shared;  // the BBS's own copy, which the node links to
  bbs.set_line("DOOR.SYS", 10, kReadName);
  fs::rename(bbs.file("DOOR.SYS"), shared.file("DOOR.SYS"));
  fs::create_symlink(shared.file("DOOR.SYS"), bbs.file("DOOR.SYS"));

  const DoorRun run = bbs.run();
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(fs::is_symlink(bbs.file("DOOR.SYS"))) << "the node's link stays a link";
  EXPECT_EQ(lines_of(shared.file("DOOR.SYS")).at(9), kWrittenName) << "the BBS's copy learns what changed";
  EXPECT_EQ(fs::directory_iterator(shared.path())->path().filename(), "DOOR.SYS") << "nothing else is left there";
}

TEST(WriteBack, NeverFollowsAPlantedName) {
  BbsDirectory bbs;
  TempDir elsewhere;
  elsewhere.write("victim", "precious\n");
  bbs.set_line("DOOR.SYS", 10, kReadName);
  for (const char* planted : {"DOOR.SY~", ".DOOR.SYS.XXXXXX"}) {
    fs::create_symlink(elsewhere.file("victim"), bbs.file(planted));
  }
  const DoorRun run = bbs.run();
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(elsewhere.read("victim"), "precious\n");
  EXPECT_EQ(bbs.lines("DOOR.SYS").at(9), kWrittenName);
  EXPECT_FALSE(fs::is_symlink(bbs.file("DOOR.SYS")));
}

// A door killed outright in its write-back (SIGKILL leaves no handler a
// chance) leaves its new file; the next door on that drop file removes it,
// and only it.
TEST(WriteBack, ClearsWhatAKilledWriteBackLeftBesideTheDropFile) {
  BbsDirectory bbs;
  bbs.set_line("DOOR.SYS", 10, kReadName);
  bbs.write(".DOOR.SYS.k1LL3d", "COM1:\r\n38400\r\n");
  bbs.write(".DOOR.SYS.not-it", "kept: not a replacement's name\n");
  bbs.write(".CHAIN.TXT.k1LL3d", "kept: another file's\n");
  const DoorRun run = bbs.run();
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_FALSE(fs::exists(bbs.file(".DOOR.SYS.k1LL3d")));
  EXPECT_TRUE(fs::exists(bbs.file(".DOOR.SYS.not-it")));
  EXPECT_TRUE(fs::exists(bbs.file(".CHAIN.TXT.k1LL3d")));
  EXPECT_EQ(bbs.lines("DOOR.SYS").at(9), kWrittenName);
}

TEST(WriteBack, KeepsTheOldFilesModeAndOwner) {
  for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0664)}) {
    SCOPED_TRACE(static_cast<int>(mode));
    BbsDirectory bbs;
    bbs.set_line("DOOR.SYS", 10, kReadName);
    fs::permissions(bbs.file("DOOR.SYS"), mode);
    // As root the owner can be given away, and must come back.
    const bool root = geteuid() == 0;
    const uid_t owner = root ? 65534 : geteuid();
    const gid_t group = root ? 65534 : getegid();
    if (root) {
      ASSERT_EQ(chown(bbs.file("DOOR.SYS").c_str(), owner, group), 0);
    }

    const DoorRun run = bbs.run();
    ASSERT_EQ(run.exit_code, 0) << run.output;
    struct stat info {};
    ASSERT_EQ(stat(bbs.file("DOOR.SYS").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(mode));
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(bbs.lines("DOOR.SYS").at(9), kWrittenName);
  }
}

// A write-back that cannot be finished leaves the BBS its old file whole
// and says so, on standard error and in the log.
TEST(WriteBack, ThatFailsLeavesTheOldFileWholeAndSaysSo) {
  static const struct {
    const char* name;
    void (*prepare)(BbsDirectory&);
    long file_size_limit;  // -1: none
  } cases[] = {
      {"a read-only drop file", [](BbsDirectory& bbs) { fs::permissions(bbs.file("DOOR.SYS"), fs::perms(0444)); }, -1},
      {"a disk that fills up",
       [](BbsDirectory& bbs) {
         // Lines kept as they are read: the new file cannot fit where the
         // log's few lines still do.
         for (int line : {46, 47, 51}) bbs.set_line("DOOR.SYS", line, std::string(79, 'x'));
       },
       480},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDirectory bbs;
    bbs.set_line("DOOR.SYS", 10, kReadName);
    c.prepare(bbs);
    const std::string before = bbs.read("DOOR.SYS");
    if (c.file_size_limit >= 0) {
      ASSERT_GT(before.size(), static_cast<size_t>(c.file_size_limit));
    }
    const DoorRun run = c.file_size_limit < 0 ? bbs.run() : bbs.run_with_file_size_limit(c.file_size_limit);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(bbs.read("DOOR.SYS"), before);
    EXPECT_THAT(run.standard_error, HasSubstr("not written back"));
    const std::vector<std::string> log = bbs.log_texts();
    ASSERT_GE(log.size(), 2u);
    EXPECT_THAT(log[log.size() - 2], HasSubstr("not written back")) << "before the closing line";
    EXPECT_EQ(log.back(), "Exiting door with errorlevel 0");
    for (const auto& entry : fs::directory_iterator(bbs.path())) {
      EXPECT_EQ(entry.path().filename().string().rfind(".DOOR.SYS", 0), std::string::npos) << entry.path();
    }
  }
}

}  // namespace
}  // namespace e2e
