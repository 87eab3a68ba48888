// A telnet caller that floods the door with WILL BINARY / WONT BINARY and
// never reads: the door answers the option once each way and queues no
// answers without end, so 64 MB of toggles add less than 8 MB to its peak
// resident memory (before the mend they added hundreds of megabytes).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "bbs_fixture.h"
#include "local_port.h"

namespace e2e {
namespace {

using namespace std::string_literals;

// The door's resident memory at its highest (VmHWM), in kB; -1 if unknown.
long peak_resident_kb(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// What 64 MB of toggles may add to the door's peak resident memory (its own
// size differs with the build, sanitizers' shadow memory and all); a queue
// of answers without end would add more than the flood itself.
constexpr long kGrowthBoundKb = 8 * 1024;
constexpr size_t kWarmUpBytes = 1u << 20;
constexpr size_t kFloodBytes = 64u << 20;

TEST(TelnetFlood, TogglingBinaryKeepsTheDoorsMemoryBounded) {
  BbsDirectory bbs;
  bbs.set_caller_record(1);
  bbs.set_line("DOOR.SYS", 1, "COM1:");
  bbs.set_line("DOOR.SYS", 2, "38400");
  bbs.set_line("DOOR.SYS", 5, "38400");
  bbs.add_line("TARNWELL.CFG", "CallerCharset CP437");
  // The user file is held, so the door stays, retrying it while it reads
  // its caller.
  const FileLock held(bbs.file("SFUSERS.DAT"));
  ASSERT_TRUE(held.locked());
  const int port = free_port();
  DoorProcess door(bbs.path(), {"TARNWELL.CFG"}, {"KESTRIX_COM1=listen:127.0.0.1:" + std::to_string(port) + ",wait=60"});
  const int caller = connect_to_local_port(port, 5000);
  ASSERT_GE(caller, 0);
  const int small = 4096;  // and reads nothing: the door's answers pile up on its side
  setsockopt(caller, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);

  std::string toggles;
  for (int i = 0; i < 4096; ++i) toggles += "\xff\xfb\x00\xff\xfc\x00"s;
  size_t sent = 0;
  const auto flood = [&](size_t bytes) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sent < bytes && std::chrono::steady_clock::now() < until) {
      const ssize_t n = send(caller, toggles.data(), toggles.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += static_cast<size_t>(n);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  };
  flood(kWarmUpBytes);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long before = peak_resident_kb(door.pid());
  flood(kFloodBytes);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long peak = peak_resident_kb(door.pid());
  close(caller);
  door.signal(SIGTERM);
  door.wait(20);
  EXPECT_GE(sent, 16u << 20) << "the door read the flood (" << sent << " bytes sent)";
  ASSERT_GT(before, 0);
  EXPECT_LT(peak - before, kGrowthBoundKb) << "peak resident " << before << " kB, then " << peak << " kB after "
                                           << sent << " bytes of toggles";
  std::printf("flood of %zu bytes: the door's peak resident memory %ld kB, then %ld kB (growth bound %ld kB)\n",
              sent, before, peak, kGrowthBoundKb);
}

}  // namespace
}  // namespace e2e
