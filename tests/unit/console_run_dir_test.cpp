/*
 * Checks where a console's socket may live: the order of candidate directories, the names of the
 * sockets in them, and the conditions a directory must meet before it is used. The first two are
 * plain tables. The directory checks run on real files in a scratch directory made for the test
 * and removed afterwards, and walk one directory through good, too open and wrongly owned states.
 */
#include "host/posix/console_run_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace host {
namespace {

TEST(ConsoleRunDir, CandidatesPutTheRuntimeDirectoryFirst) {
  using List = std::vector<std::string>;
  static const struct {
    const char* name;
    const char* xdg;
    const char* tmpdir;
    List expected;
  } cases[] = {
      {"runtime directory and TMPDIR", "/run/user/1000", "/var/tmp/",
       {"/run/user/1000/kestrix", "/var/tmp/kestrix-1000", "/tmp/kestrix-1000"}},
      {"neither", nullptr, nullptr, {"/tmp/kestrix-1000"}},
      {"relative values are ignored", "run", "tmp", {"/tmp/kestrix-1000"}},
      {"empty values are ignored", "", "", {"/tmp/kestrix-1000"}},
      {"TMPDIR of /tmp is not listed twice", nullptr, "/tmp", {"/tmp/kestrix-1000"}},
  };
  // The user id 1000 goes into the name only under shared temporary directories; under the runtime
  // directory plain "kestrix" is expected. The slash ending "/var/tmp/" must not be doubled.
  for (const auto& c : cases) EXPECT_EQ(console_run_directories(c.xdg, c.tmpdir, 1000), c.expected) << c.name;
}

TEST(ConsoleRunDir, SocketNamesCarryTheNode) {
  static const struct {
    const char* name;
    int node;
  } cases[] = {
      {"node1.sock", 1}, {"node65535.sock", 65535}, {"node65536.sock", 0}, {"node0.sock", 0}, {"node01.sock", 0},
      {"node.sock", 0},  {"node1.sockx", 0},        {"xnode1.sock", 0},    {"node1a.sock", 0}, {"node-1.sock", 0},
  };
  // Zero stands for "not a node's socket". Node 65535 is the last one accepted, and "node01.sock"
  // is refused, so a node has just one spelling.
  for (const auto& c : cases) EXPECT_EQ(node_of_socket_name(c.name), c.node) << c.name;
  EXPECT_EQ(node_socket_path("/run/user/7/kestrix", 3), "/run/user/7/kestrix/node3.sock");
}

class RunDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrix-rundir-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so the string must be writable and is
    // copied only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(base_); }
  // lstat looks at a link itself, not at its target. The mask keeps the setuid, setgid and sticky
  // bits, so a stray one also fails the comparison with 0700.
  static mode_t mode_of(const std::string& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return status.st_mode & 07777;
  }
  std::string base_;
};

TEST_F(RunDirTest, MadePrivateOrClosedWhenOursOrRefused) {
  std::string error;
  const std::string made = base_ + "/kestrix";
  ASSERT_TRUE(prepare_run_directory(made, geteuid(), &error)) << error;
  EXPECT_EQ(mode_of(made), 0700u);
  EXPECT_TRUE(run_directory_usable(made, geteuid()));

  chmod(made.c_str(), 0755);
  EXPECT_FALSE(run_directory_usable(made, geteuid())) << "others could look in";
  ASSERT_TRUE(prepare_run_directory(made, geteuid(), &error)) << error;
  EXPECT_EQ(mode_of(made), 0700u) << "ours, so closed again";

  // Asking on behalf of the next user id makes the test's own directory look like a stranger's,
  // with no second account needed.
  EXPECT_FALSE(prepare_run_directory(made, geteuid() + 1, &error));
  EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
  EXPECT_FALSE(run_directory_usable(made, geteuid() + 1));

  const std::string link = base_ + "/link";
  // The link leads to a directory that has just passed for this user, so the refusal can only come
  // from its being a link.
  ASSERT_EQ(symlink(made.c_str(), link.c_str()), 0);
  EXPECT_FALSE(prepare_run_directory(link, geteuid(), &error)) << "a link is never followed";
  EXPECT_FALSE(run_directory_usable(link, geteuid()));

  const std::string file = base_ + "/file";
  std::fclose(std::fopen(file.c_str(), "w"));
  EXPECT_FALSE(prepare_run_directory(file, geteuid(), &error));
  EXPECT_NE(error.find("not a directory"), std::string::npos) << error;

  EXPECT_FALSE(prepare_run_directory(base_ + "/missing/kestrix", geteuid(), &error)) << "nothing above it is made";
}

}  // namespace
}  // namespace host
