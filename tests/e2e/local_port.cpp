/*
 * Finds a free loopback port, connects to one with retries, and builds the shell loop that waits
 * for a listener. The two socket functions share loopback(), so both stay on 127.0.0.1.
 */
#include "local_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace e2e {
namespace {

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopback(0);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  const int port = ntohs(address.sin_port);
  close(fd);
  return port;
}

int connect_to_local_port(int port, int timeout_ms) {
  const sockaddr_in address = loopback(port);
  // Only the sleeps are counted: a timeout of 100 gives five tries, and zero or less returns -1
  // without trying. Each try opens a new socket, as one whose connect failed cannot be portably
  // reused.
  for (int waited = 0; waited < timeout_ms; waited += 20) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

std::string wait_until_listening(int port) {
  // A listening socket's line in /proc/net/tcp: local 0100007F:PORT (hex),
  // remote 00000000:0000, state 0A.
  char entry[64];
  // The table prints ports as four upper-case hex digits, so 8080 is searched as 1F90 and 80 as
  // 0050.
  std::snprintf(entry, sizeof entry, "0100007F:%04X 00000000:0000 0A", port);
  return std::string("until grep -q '") + entry + "' /proc/net/tcp; do sleep 0.05; done; ";
}

}  // namespace e2e
