// The door attacked as the real world would: damaged and hostile files,
// floods, a caller who hangs up at each point, a disk that fills up. In
// every case the door ends by itself (no crash, no hang), with an exit code
// a BBS understands, and the drop file is either written back or left as
// the BBS gave it, never lost or cut.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <set>
#include <thread>

#include "bbs_fixture.h"
#include "remote_caller.h"

namespace e2e {
namespace {

constexpr int kEndsBySeconds = 40;  // past the 30-second lock wait: no hang

enum class DropFile { kWrittenBack, kAsGiven };

std::string random_bytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

// A user record whose length bytes all claim 255 characters.
std::string overlong_record() {
  std::string record(315, 'A');
  for (size_t offset : {0u, 92u, 105u}) record[offset] = '\xFF';
  return record;
}

struct Attack {
  const char* name;
  std::function<void(BbsDirectory&)> prepare;
  std::set<int> exit_codes;  // what the door may end with
  DropFile drop_file;
  long file_size_limit = -1;
};

const Attack kLocalAttacks[] = {
    {"DOOR.SYS of random bytes", [](BbsDirectory& b) { b.write("DOOR.SYS", random_bytes(4096, 1)); }, {1},
     DropFile::kAsGiven},
    {"DOOR.SYS lines of 10,000 characters",
     [](BbsDirectory& b) { for (int line : {10, 11, 12, 14}) b.set_line("DOOR.SYS", line, std::string(10000, 'w')); },
     {0}, DropFile::kWrittenBack},
    {"DOOR.SYS with NUL bytes and no line ends", [](BbsDirectory& b) { b.write("DOOR.SYS", std::string(3000, '\0')); },
     {1}, DropFile::kAsGiven},
    {"configuration of random bytes", [](BbsDirectory& b) { b.write("TARNWELL.CFG", random_bytes(65536, 2)); }, {1},
     DropFile::kWrittenBack},
    {"configuration line of 100,000 characters",
     [](BbsDirectory& b) { b.add_line("TARNWELL.CFG", "SysopName " + std::string(100000, 's')); }, {0},
     DropFile::kWrittenBack},
    {"empty user file", [](BbsDirectory& b) { b.write("SFUSERS.DAT", ""); }, {0, 2}, DropFile::kWrittenBack},
    {"user record with every length byte 255",
     [](BbsDirectory& b) { b.write("SFUSERS.DAT", overlong_record() + overlong_record()); }, {0, 2, 3, 4},
     DropFile::kWrittenBack},
    {"caller record far past the user file's end", [](BbsDirectory& b) { b.set_caller_record(4000000000u); }, {0, 2},
     DropFile::kWrittenBack},
    {"phone list of one 1 MB line with NUL bytes",
     [](BbsDirectory& b) { b.write("PHONES.TXT", std::string(1 << 20, '\0') + "\n612-555-0147\n"); }, {0, 2},
     DropFile::kWrittenBack},
    {"phone list of random bytes", [](BbsDirectory& b) { b.write("PHONES.TXT", random_bytes(1 << 20, 3)); }, {0, 2},
     DropFile::kWrittenBack},
    // Its random line feeds stop at more prompts nobody answers in a headless
    // session: the inactivity limit ends the wait.
    {"denial screen of broken ANSI",
     [](BbsDirectory& b) {
       b.set_caller_record(2);
       b.set_line("TARNWELL.CFG", 6, "InactivityTimeout 3");
       b.write("NUMBER.ANS", "\x1b[99999999999;-5H\x1b[" + std::string(5000, '1') + "m\x1b[?2J\x1b" + random_bytes(65536, 4));
     },
     {2, 4}, DropFile::kWrittenBack},
    {"a disk that takes nothing", [](BbsDirectory&) {}, {0, 1}, DropFile::kAsGiven, 0},
};

void expect_drop_file(const BbsDirectory& bbs, DropFile expected, const std::string& before) {
  if (expected == DropFile::kAsGiven) {
    EXPECT_EQ(bbs.read("DOOR.SYS"), before) << "left as the BBS gave it";
  } else {
    EXPECT_EQ(bbs.lines("DOOR.SYS").size(), 52u) << "written back whole";
  }
}

TEST(Attacks, LocalSessionsEndByThemselvesAndKeepTheDropFile) {
  for (const Attack& attack : kLocalAttacks) {
    SCOPED_TRACE(attack.name);
    BbsDirectory bbs;
    attack.prepare(bbs);
    const std::string before = bbs.read("DOOR.SYS");
    const DoorRun run = attack.file_size_limit < 0 ? bbs.run({}, kEndsBySeconds)
                                                   : bbs.run_with_file_size_limit(attack.file_size_limit);
    EXPECT_THAT(attack.exit_codes, ::testing::Contains(run.exit_code)) << run.output;
    expect_drop_file(bbs, attack.drop_file, before);
  }
}

// A remote caller who floods the line, or hangs up at each point of the run.
struct RemoteAttack {
  const char* name;
  std::function<void(BbsDirectory&)> prepare;
  std::function<void(RemoteCaller&)> act;
  std::set<int> exit_codes;
  bool user_file_locked = false;  // by the BBS, for the whole run
};

const RemoteAttack kRemoteAttacks[] = {
    {"hangs up at once", [](BbsDirectory&) {}, [](RemoteCaller& c) { c.hang_up(); }, {0, 1}},
    {"hangs up while the user file is locked",
     [](BbsDirectory&) {},
     [](RemoteCaller& c) {
       std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the wait
       c.hang_up();
     },
     {1}, true},
    {"hangs up on the denial screen's more prompt",
     [](BbsDirectory& b) {
       b.set_caller_record(2);
       std::string screen;
       for (int line = 0; line < 80; ++line) screen += "You are not welcome here.\r\n";
       b.remove("NUMBER.ANS");
       b.write("NUMBER.ASC", screen);
     },
     [](RemoteCaller& c) {
       c.wait_for("Continue?", 10000);
       c.hang_up();
     },
     {2}},  // the denial holds
    {"floods 4 MB of keys, telnet commands and escapes",
     [](BbsDirectory&) {},
     [](RemoteCaller& c) {
       const std::string noise = "\xff\xfb\x00\xff\xfd\x01\x1b[6n\x03\x13" + random_bytes(4096, 5);
       for (int i = 0; i < 1024 && c.door_running(); ++i) c.type(noise);
     },
     {0}},
};

TEST(Attacks, RemoteCallersFloodingOrHangingUpAtEachPointKeepTheDropFile) {
  for (const RemoteAttack& attack : kRemoteAttacks) {
    SCOPED_TRACE(attack.name);
    BbsDirectory bbs;
    bbs.set_remote_port(1);
    attack.prepare(bbs);
    std::unique_ptr<FileLock> lock;
    if (attack.user_file_locked) lock = std::make_unique<FileLock>(bbs.file("SFUSERS.DAT"));
    RemoteCaller caller;
    ASSERT_TRUE(caller.ready());
    caller.start_door(bbs.path(), {bbs.dump_env()});
    attack.act(caller);
    const int code = caller.wait_exit(kEndsBySeconds * 1000);
    EXPECT_THAT(attack.exit_codes, ::testing::Contains(code));
    EXPECT_EQ(bbs.lines("DOOR.SYS").size(), 52u) << "written back whole";
    EXPECT_EQ(bbs.lines("DOOR.SYS").at(0), "COM1:");
  }
}

}  // namespace
}  // namespace e2e
