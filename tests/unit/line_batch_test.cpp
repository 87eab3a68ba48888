// How much output each kind of line asks the door to gather before a
// write: sockets and pipes take big batches at once; a terminal (a serial
// device, a pty) a few kilobytes at a time.
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "pty_pair.h"

namespace host {
namespace {

class LineBatchTest : public test::LineHostTest {};

TEST_F(LineBatchTest, SocketsAndPipesTakeBigBatchesTerminalsSmallOnes) {
  int sockets[2] = {-1, -1};
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
  int pipe_ends[2] = {-1, -1};
  ASSERT_EQ(pipe(pipe_ends), 0);
  test::PtyPair pair;
  ASSERT_TRUE(pair.ok());
  const struct {
    std::string description;
    size_t batch;
  } cases[] = {
      {"fd:" + std::to_string(sockets[0]), kStreamBatch},
      {"fd:" + std::to_string(pipe_ends[1]), kStreamBatch},
      {pair.slave_name, kTerminalBatch},  // the device kind, on a BBS's pty
      {"pty", kTerminalBatch},
  };
  for (const auto& c : cases) {
    std::string error;
    auto line = open_line(c.description, &error);
    ASSERT_TRUE(line) << c.description << ": " << error;
    EXPECT_EQ(line->batch_size(), c.batch) << c.description;
  }
  for (int fd : {sockets[0], sockets[1], pipe_ends[0], pipe_ends[1]}) ::close(fd);
}

}  // namespace
}  // namespace host
