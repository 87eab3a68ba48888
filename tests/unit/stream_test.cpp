// host::Stream: text and binary files over the files service, as the DOS C
// run time reads and writes them.
#include "host/stream.h"

#include <gtest/gtest.h>

#include <string>

#include "files_test_support.h"
#include "host/fake/forwarding.h"
#include "host/host.h"

namespace {

using files_test::TempDir;
using host::Stream;
using host::StreamMode;
using host::StreamOpen;

// Forwards to the POSIX service and counts the reads and writes that reach
// it, the way a test sees how much a stream buffers.
class CountingFiles : public host::fake::ForwardingFiles {
 public:
  CountingFiles() : ForwardingFiles(*host::posix_files()) {}
  // The count goes up before the call is passed on, so reads that fail or return nothing count
  // too.
  int read(int h, void* b, size_t c, size_t* d) override { return ++reads, ForwardingFiles::read(h, b, c, d); }
  int write(int h, const void* b, size_t c, size_t* d) override {
    return ++writes, ForwardingFiles::write(h, b, c, d);
  }

  int reads = 0;
  int writes = 0;
};

class StreamTest : public ::testing::Test {
 protected:
  StreamTest() {
    host::Services mine;
    mine.files = &counting;
    // install() hands back the services in force before. The destructor puts them back while
    // `counting` still exists, since members are destroyed after its body has run.
    previous = host::install(mine);
  }
  ~StreamTest() override { host::install(previous); }

  // Reads a whole file by read_line with a buffer of `piece` bytes, the closing NUL included. The
  // brackets show where each call stopped. A file that cannot be opened fails the check and gives
  // an empty string.
  std::string lines_of(const std::string& name, size_t piece) {
    Stream in;
    EXPECT_EQ(in.open(dir.path(name).c_str(), StreamOpen::kRead, StreamMode::kText), host::kDosOk);
    std::string all;
    std::string buffer(piece, '\0');
    while (in.read_line(buffer.data(), piece)) all += "[" + std::string(buffer.c_str()) + "]";
    return all;
  }

  TempDir dir;
  CountingFiles counting;
  host::Services previous;
};

TEST_F(StreamTest, TextReadsDropCarriageReturnsAndEndAtCtrlZ) {
  // A Ctrl-Z ends the file wherever it stands, yet the text before it still comes out as a last
  // line without a newline. The literals are split after \x1a because the "a" that follows would
  // be read as another hex digit.
  static const struct {
    const char* name;
    std::string on_disk;
    const char* lines;  // each read_line result in brackets
  } cases[] = {
      {"crlf", "one\r\ntwo\r\n", "[one\n][two\n]"},
      {"bare lf", "one\ntwo\n", "[one\n][two\n]"},
      {"no lf at the end", "one\r\nlast", "[one\n][last]"},
      {"ctrl-z", "kept\r\ngone\x1a" "after\r\n", "[kept\n][gone]"},
      {"ctrl-z first", "\x1a" "all hidden\n", ""},
      {"empty lines", "\r\n\n\r\nx", "[\n][\n][\n][x]"},
      {"empty file", "", ""},
  };
  for (const auto& c : cases) {
    // The name is written in lower case and opened in upper case: the files service finds it
    // whatever the case.
    dir.write("list.txt", c.on_disk);
    EXPECT_EQ(lines_of("LIST.TXT", 257), c.lines) << c.name;
  }
}

TEST_F(StreamTest, ALongLineComesInPiecesOfTheLimit) {
  const std::string line(600, 'a');
  dir.write("long.txt", line + "\r\nshort\r\n");
  // A buffer of 257 holds 256 characters and the NUL, so 600 come as 256 + 256 + 88. Only the last
  // piece has the newline, which tells a caller that the line is complete.
  const std::string expected =
      "[" + std::string(256, 'a') + "][" + std::string(256, 'a') + "][" + std::string(88, 'a') + "\n][short\n]";
  EXPECT_EQ(lines_of("long.txt", 257), expected);
  // With room for one character a call, each comes back as "[x]", 3 characters. The 600, the
  // newline, "short" and its newline are 607 calls, or 1821 characters.
  EXPECT_EQ(lines_of("long.txt", 2).size(), 3 * (600 + 1 + 5 + 1)) << "one byte a call";
}

TEST_F(StreamTest, TextAfterCtrlZIsNeverReadButBinaryModeSeesIt) {
  dir.write("f", "ab\x1a" "cd");
  Stream text;
  ASSERT_EQ(text.open(dir.path("f").c_str(), StreamOpen::kRead, StreamMode::kText), host::kDosOk);
  char buffer[16] = {};
  EXPECT_EQ(text.read(buffer, sizeof buffer), 2u);
  // The end must hold for each way of reading, not just for the call that met the Ctrl-Z.
  EXPECT_EQ(text.get_char(), -1);
  EXPECT_EQ(text.read(buffer, sizeof buffer), 0u);
  EXPECT_TRUE(text.at_end());
  // The position is 2, not 5, although the file goes on behind the mark.
  EXPECT_EQ(text.tell(), 2) << "the position of the Ctrl-Z";

  Stream binary;
  ASSERT_EQ(binary.open(dir.path("f").c_str(), StreamOpen::kRead, StreamMode::kBinary), host::kDosOk);
  EXPECT_EQ(binary.read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer, 5), "ab\x1a" "cd");
}

TEST_F(StreamTest, TextWritesPutCrLfOnDisk) {
  Stream out;
  ASSERT_EQ(out.open(dir.path("DOOR.SYS").c_str(), StreamOpen::kWrite, StreamMode::kText), host::kDosOk);
  EXPECT_TRUE(out.put_string("COM1:\n"));
  EXPECT_TRUE(out.print("%d\n%s", 38400, "no newline"));
  // The count returned is the caller's 2 bytes, not the 4 that reach the disk.
  EXPECT_EQ(out.write("\n\n", 2), 2u);
  EXPECT_EQ(out.close(), host::kDosOk);
  EXPECT_EQ(dir.read("DOOR.SYS"), "COM1:\r\n38400\r\nno newline\r\n\r\n");

  // "w" on an existing file starts it afresh, under the name it has.
  ASSERT_EQ(out.open(dir.path("door.sys").c_str(), StreamOpen::kWrite, StreamMode::kText), host::kDosOk);
  out.put_string("x\n");
  out.close();
  EXPECT_EQ(dir.read("DOOR.SYS"), "x\r\n");
}

TEST_F(StreamTest, AppendWritesAtTheEndEvenAfterOthersWrote) {
  dir.write("door.log", "first\r\n");
  Stream log;
  ASSERT_EQ(log.open(dir.path("DOOR.LOG").c_str(), StreamOpen::kAppend, StreamMode::kText), host::kDosOk);
  log.put_string("second\n");
  // Without the flush "second" could still sit in this stream's buffer when the other one writes,
  // and the order on disk would change.
  ASSERT_EQ(log.flush(), host::kDosOk);
  {
    Stream other;  // another node appends in between
    ASSERT_EQ(other.open(dir.path("door.log").c_str(), StreamOpen::kAppend, StreamMode::kText), host::kDosOk);
    other.put_string("other\n");
  }
  // This stream stays open while the file grows behind its back. Written at the position it had
  // after "second", this line would overwrite "other".
  log.put_string("third\n");
  log.close();
  EXPECT_EQ(dir.read("door.log"), "first\r\nsecond\r\nother\r\nthird\r\n");

  // Append mode creates a file that does not exist yet.
  Stream fresh;
  ASSERT_EQ(fresh.open(dir.path("new.log").c_str(), StreamOpen::kAppend, StreamMode::kText), host::kDosOk);
  fresh.put_string("made\n");
  fresh.close();
  EXPECT_EQ(dir.read("new.log"), "made\r\n");
}

TEST_F(StreamTest, BinaryRoundTripWithSeekAndTell) {
  std::string bytes;
  // 7 and 256 share no factor, so each run of 256 bytes holds every value once. 70000 bytes are
  // more than one 64 KB block, so the data also crosses a buffer's edge.
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i * 7);  // every byte value, CR and ^Z too
  Stream out;
  ASSERT_EQ(out.open(dir.path("users.dat").c_str(), StreamOpen::kWrite, StreamMode::kBinary), host::kDosOk);
  EXPECT_EQ(out.write(bytes.data(), bytes.size()), bytes.size());
  EXPECT_EQ(out.tell(), 70000);
  out.close();
  EXPECT_EQ(dir.read("users.dat"), bytes);

  Stream in;
  ASSERT_EQ(in.open(dir.path("USERS.DAT").c_str(), StreamOpen::kReadWrite, StreamMode::kBinary), host::kDosOk);
  std::string back(bytes.size(), '\0');
  EXPECT_EQ(in.read(back.data(), back.size()), back.size());
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(in.read(back.data(), 1), 0u);
  EXPECT_TRUE(in.at_end());

  // Record 2 of 315 bytes, read, then rewritten in place.
  ASSERT_EQ(in.seek(2 * 315, host::SeekFrom::kStart), host::kDosOk);
  char record[315];
  EXPECT_EQ(in.read(record, sizeof record), sizeof record);
  EXPECT_EQ(std::string(record, sizeof record), bytes.substr(630, 315));
  EXPECT_EQ(in.tell(), 945);
  EXPECT_EQ(in.write("XYZ", 3), 3u) << "writing after reading goes where the reader is";
  EXPECT_EQ(in.tell(), 948);
  // From 948 back to 945. The seek counts from the stream's own position, and the read after it
  // must see the bytes just written.
  ASSERT_EQ(in.seek(-3, host::SeekFrom::kCurrent), host::kDosOk);
  EXPECT_EQ(in.get_char(), 'X');
  in.close();
  EXPECT_EQ(dir.read("users.dat").substr(945, 3), "XYZ");
  // The three bytes replaced others in place, so the file has not grown.
  EXPECT_EQ(dir.read("users.dat").size(), bytes.size());
}

TEST_F(StreamTest, OpenFailuresAreTheFilesServicesCodes) {
  Stream s;
  EXPECT_EQ(s.open(dir.path("missing").c_str(), StreamOpen::kRead, StreamMode::kText), host::kDosFileNotFound);
  // A missing directory has a code of its own, distinct from that of a missing file.
  EXPECT_EQ(s.open(dir.path("nodir/x").c_str(), StreamOpen::kWrite, StreamMode::kText), host::kDosPathNotFound);
  EXPECT_FALSE(s.is_open());
  char buffer[8];
  // A stream that never opened answers reads and writes with false and 0, so a caller that did not
  // check open() gets no data.
  EXPECT_FALSE(s.read_line(buffer, sizeof buffer));
  EXPECT_EQ(s.write("x", 1), 0u);

  dir.write("held", "keep");
  int holder = -1;
  ASSERT_EQ(host::files().open(dir.path("held").c_str(), host::kAccessRead | host::kShareDenyWrite, &holder),
            host::kDosOk);
  // The holder denies writing, so this open must fail before it empties the file. The last check
  // finds "keep" still there.
  EXPECT_EQ(s.open(dir.path("held").c_str(), StreamOpen::kWrite, StreamMode::kText, host::kShareDenyNone),
            host::kDosAccessDenied);
  // Reading alone would be allowed here. It is refused because the new open denies others all
  // access while the holder already has the file open for reading.
  EXPECT_EQ(s.open(dir.path("held").c_str(), StreamOpen::kRead, StreamMode::kText, host::kShareDenyAll),
            host::kDosAccessDenied) << "the share mode reaches the files service";
  host::files().close(holder);
  EXPECT_EQ(dir.read("held"), "keep");
}

TEST_F(StreamTest, AStreamCanBeMovedAndOwnsItsHandle) {
  dir.write("f", "line\n");
  Stream first;
  ASSERT_EQ(first.open(dir.path("f").c_str(), StreamOpen::kRead, StreamMode::kText), host::kDosOk);
  // The number is kept to ask the files service about it at the end, when neither stream has it
  // any more.
  const int handle = first.handle();
  Stream second = std::move(first);
  EXPECT_FALSE(first.is_open());
  char buffer[16];
  // The new owner reads on with the same handle, so the move must not have closed it.
  ASSERT_TRUE(second.read_line(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "line\n");
  second.close();
  size_t done = 0;
  EXPECT_EQ(host::files().read(handle, buffer, 1, &done), host::kDosInvalidHandle) << "closed with the stream";
}

TEST_F(StreamTest, ReadingAHundredThousandLinesCostsFewReads) {
  std::string list;
  // Each line is 4 + 7 + 2 = 13 bytes, so the list is 1,300,000 bytes, or about 20 reads of 64 KB.
  // The limit of 200 leaves room for other buffer sizes but not for a read per line.
  for (int i = 0; i < 100000; ++i) list += "555-" + std::to_string(1000000 + i) + "\r\n";
  dir.write("phones.txt", list);
  Stream in;
  ASSERT_EQ(in.open(dir.path("phones.txt").c_str(), StreamOpen::kRead, StreamMode::kText), host::kDosOk);
  char line[257];
  int count = 0;
  while (in.read_line(line, sizeof line)) ++count;
  EXPECT_EQ(count, 100000);
  EXPECT_LT(counting.reads, 200) << list.size() << " bytes in 64 KB reads";
}

}  // namespace
