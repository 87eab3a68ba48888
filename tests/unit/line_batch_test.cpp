// How much output each kind of line asks the door to gather before a
// write: sockets, pipes and ptys take big batches at once; a serial
// device's driver takes a few kilobytes at a time.
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "pty_pair.h"

namespace host {
namespace {

class LineBatchTest : public test::LineHostTest {};

TEST_F(LineBatchTest, SocketsPipesAndPtysTakeBigBatches) {
  int sockets[2] = {-1, -1};
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
  int pipe_ends[2] = {-1, -1};
  ASSERT_EQ(pipe(pipe_ends), 0);
  test::PtyPair pair;
  ASSERT_TRUE(pair.ok());
  const std::string cases[] = {
      "fd:" + std::to_string(sockets[0]),
      "fd:" + std::to_string(pipe_ends[1]),
      pair.slave_name,  // the device kind, on a BBS's pty
      "pty",
  };
  for (const std::string& description : cases) {
    std::string error;
    auto line = open_line(description, &error);
    ASSERT_TRUE(line) << description << ": " << error;
    EXPECT_EQ(line->batch_size(), kStreamBatch) << description;
  }
  for (int fd : {sockets[0], sockets[1], pipe_ends[0], pipe_ends[1]}) ::close(fd);
}

}  // namespace
}  // namespace host
