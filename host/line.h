// Lines: the caller's end of the connection, in every form BBS packages on
// Linux hand a caller to a native door.
//
//   stdio              the door's own standard input and output (a pty or
//                      pipes the BBS set up)
//   fd:N               a descriptor the BBS passed on (a socket handle)
//   connect:HOST:PORT  the door connects to a relay the BBS opened for it
//   unix:PATH          the same over a Unix-domain socket
//   listen:ADDR:PORT   waits for one caller (try a door with any telnet client)
//   /dev/...           a serial device: termios, DTR/RTS/DCD/CTS as real wires
//   pty                a new pseudo-terminal; its other end is for tests
// A ",telnet" suffix on fd:N and connect: (and always on listen:) makes the
// line speak telnet: 0xFF is escaped on the way out, option negotiation is
// taken out of the byte stream and answered so that ordinary clients work in
// character mode, also when a sequence is split across reads. Other lines are
// 8-bit clean and never interpret 0xFF (they may carry SSH or a BBS's relay).
//
// A line that is a terminal (a serial device, or stdio on a pty) is put into
// raw mode while it is open (8-bit clean, no echo, no CR/LF translation, no
// signal characters) and its settings are restored at close.
//
// Carrier is DCD on a serial device and "the peer is still there" (no end of
// file, no hang-up) elsewhere. Lowering DTR hangs up: on a device by the DTR
// wire, on other lines by closing the door's side (the line then reports no
// carrier).
//
// All transfers are non-blocking and batched: read() takes what is there,
// write() queues what fits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace host {

// How much output the door gathers before a write to a line (batch_size()).
// A terminal takes output a few kilobytes at a time: a serial device at its
// rate, and a pty moves a megabyte fastest in writes of this size too. A
// socket or pipe takes far more at once, and every write is a system call
// and, on a local socket, a wake-up of the reader.
constexpr size_t kTerminalBatch = 4096;
constexpr size_t kStreamBatch = 65536;

class Line {
 public:
  virtual ~Line() = default;
  // Bytes read (0 when none is waiting). A peer that has gone shows in
  // carrier(), not here.
  virtual size_t read(uint8_t* buffer, size_t size) = 0;
  // Bytes taken (0 when the line cannot take more now).
  virtual size_t write(const uint8_t* data, size_t size) = 0;
  // Takes all the bytes, past the line's usual limit if it must. For the
  // caller's character set, which has turned the door's bytes into these
  // and cannot give part of them back; it never hands over more than one
  // translated piece this way. A line that queues nothing drops what it
  // cannot take, as write() does.
  virtual size_t write_all(const uint8_t* data, size_t size) { return write(data, size); }
  // Bytes written but not yet gone out of the door's side.
  virtual size_t output_pending() = 0;
  // Bytes that have left the door's side but that the reader may not have
  // read yet, as far as the line can only estimate it (a pty's slave cannot
  // see what its master holds unread: pty_unread.h). It counts down while
  // the door waits, so a door that ends waits until it is 0. A line whose
  // system queue is counted exactly (output_pending()) says 0.
  virtual size_t output_unconfirmed() { return 0; }
  virtual void discard_output() = 0;
  virtual void discard_input() = 0;

  virtual bool carrier() = 0;
  virtual void set_dtr(bool on) = 0;
  virtual void set_rts(bool on) = 0;
  // CTS from the other side; lines without the wire always say true.
  virtual bool cts() = 0;
  // The rate in bits per second (8N1); a line without a rate ignores it.
  virtual void set_rate(uint32_t bits_per_second) = 0;

  // For the idle wait: the descriptor that becomes readable with input (or
  // a hang-up), -1 when none.
  virtual int wait_fd() = 0;
  // The descriptor a child program may be given as its standard input and
  // output while the line is up; -1 when it has none.
  virtual int child_fd() = 0;
  // Around such a child: lend_to_child() sends what is still queued and puts
  // a terminal back in the settings the door found it in (a plain program
  // expects the terminal the BBS gave, not the door's raw mode), and
  // take_back_from_child() makes it raw again. Neither does anything on a
  // line without child_fd().
  virtual void lend_to_child() = 0;
  virtual void take_back_from_child() = 0;
  // What the line is, for messages ("stdio", "/dev/ttyS0", ...).
  virtual const std::string& name() const = 0;
  // The batch the door's output should gather to before it is written.
  virtual size_t batch_size() const { return kTerminalBatch; }
};

// Opens a line from its description. On failure returns null and sets
// *error to a message that names the line.
std::unique_ptr<Line> open_line(const std::string& description, std::string* error);

// Who named the line of a COM port, strongest first: the door's command
// line, the environment (KESTRIX_COM<n>), the drop file (a handle the BBS
// passed on, already checked), else the port's own serial device.
enum class LineSource : uint8_t { kCommandLine, kEnvironment, kDropFile, kSerialDevice };

struct LineChoice {
  std::string description;
  LineSource source;
};

// The door names a COM port's line from the command line or the drop file;
// an empty description takes its name back. Kept for the process.
void name_com_port_line(int port, LineSource source, const std::string& description);

// The line for COM port `port` (0 = COM1) and who named it.
LineChoice choose_com_port_line(int port);
// Whether KESTRIX_COM<port+1> names the port's line.
bool com_port_mapped_by_environment(int port);
// Its description alone: the command line's, else KESTRIX_COM<n> when set,
// else the drop file's, else /dev/ttyS<n-1>.
std::string line_for_com_port(int port);

// Whether a handle a drop file names may be taken as the caller's line: an
// open socket for a telnet handle, an open terminal for a serial one. A
// BBS that shares none writes -1 or 0, or a number the door never got.
enum class HandleKind : uint8_t { kSocket, kTerminal };
bool inherited_handle_usable(int fd, HandleKind kind);
// What a descriptor is, for a message: "a socket", "a terminal", "a pipe",
// "a file", "a device" or "not open".
const char* descriptor_kind(int fd);

}  // namespace host
