// Remote sessions for benchmarks: a real door session on the POSIX host,
// its caller at the master end of a pseudo-terminal.
//
// Principles of operation.
//   - The pty is the BBS's: the harness makes it and keeps the master, and
//     the door opens the slave by its path (KESTRIX_COM1=/dev/pts/N), which
//     is the terminal a BBS starts a door on. The line kind "pty" would have
//     the door make the pty and hand the master out, which no BBS does;
//     "stdio" would make the benchmark's own output the caller's line. So
//     the door's line is the device kind on the slave: raw mode, the modem
//     wire ioctls a pty refuses, carrier as "the master is still open".
//   - The caller is a thread of the harness (PtyCaller) that does only
//     caller things on the master: drain and count, type and time echoes,
//     stay silent. The door side is the benchmark's own thread, and nothing
//     else touches the library.
//   - Each RemoteDoor installs its own instances of the real services the
//     port reaches (the line opened through open_line as the process's own
//     serial ports open it, the FOSSIL service, the PC bus with its UART and
//     PIC models, the POSIX idle wait) and a headless console, so that one
//     benchmark's port, driver buffers and UART state never leak into the
//     next; the process's serial ports would keep COM1's first line for the
//     life of the process. Clock, keyboard, video, files and process stay
//     the POSIX ones. The session is started by session start itself
//     (harness::start_remote_session), as a BBS that hands the door its
//     caller in presets starts it, and forgotten afterwards.
//
// Offers:
//   Driver, driver_name       FOSSIL (the INT 14h service) or the internal
//                             UART driver (the configuration's NoFossil)
//   CallerKind, PtyCaller     the BBS's pty (or a TCP relay) and the
//                             caller's thread
//   ByteCount                 a caller body: drains the master, counts bytes
//   RemoteDoor                the door's remote session on a pty slave
//   CallerRun, DisplayRun     a caller and the door on its line, as a
//                             benchmark starts them (DisplayRun with the
//                             megabyte art and a draining caller)
//   Timing                    where a run's time starts: at the caller's
//                             first byte, or when the sender is started
//   show_file_seconds         one kx_show_file, timed to the caller's last
//                             byte
//   cat_seconds               the line's limit: /bin/cat into the same kind
//                             of pty or socket, drained and timed the same
//                             way
//   thread_cpu_seconds,       time run by the calling thread, by the process
//   process_cpu_seconds
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "host/console.h"
#include "host/fossil_service.h"
#include "host/host.h"
#include "host/line.h"
#include "host/pc_bus.h"
#include "host/posix/posix_services.h"
#include "host/serial_ports.h"
#include "kestrix/kestrix.h"

namespace bench_remote {

using Clock = std::chrono::steady_clock;

enum class Driver { kFossil, kInternalUart };
const char* driver_name(Driver driver);

// How the caller reaches the door: the BBS's pty, or a TCP connection the
// door makes to a relay on 127.0.0.1 (connect:HOST:PORT), as BBS packages
// that relay telnet callers do.
enum class CallerKind { kPty, kTcp };

// The caller's end: the pty's master, raw like a caller's terminal, or the
// accepted TCP connection; and the thread that plays the caller on it.
class PtyCaller {
 public:
  explicit PtyCaller(CallerKind kind = CallerKind::kPty);
  ~PtyCaller();
  PtyCaller(const PtyCaller&) = delete;
  PtyCaller& operator=(const PtyCaller&) = delete;

  bool ok() const { return master_ >= 0 || listener_ >= 0; }
  // The caller's descriptor: for TCP -1 until the door (or cat) connected
  // and wait_readable() took the connection.
  int master() const { return master_; }
  CallerKind kind() const { return kind_; }
  // What KESTRIX_COM1 says for the door: the slave's path, or connect:...
  const std::string& slave_path() const { return slave_path_; }
  // A new connection to the relay, for cat's standard output (TCP only).
  int connect_client() const;

  // Runs `body` on the caller's thread; it should return soon after
  // stopping() turns true.
  void start(std::function<void(PtyCaller&)> body);
  // Asks the body to end and waits for it.
  void stop();
  // Waits for a body that ends by itself.
  void join();
  bool stopping() const { return stop_.load(); }

  // For bodies: waits until the master is readable (true), `ms` passed or
  // the caller was stopped (false).
  bool wait_readable(int ms);
  // Sleeps `ms` unless stopped first; false when stopped.
  bool sleep_ms(int ms);

 private:
  CallerKind kind_;
  int master_ = -1;
  int listener_ = -1;
  int port_ = 0;
  std::string slave_path_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex sleep_mutex_;
  std::condition_variable sleep_wake_;
};

// Drains everything the door (or cat) sends and counts it; the time of the
// newest byte ends a throughput figure, so the waiter's own wake-up delay
// does not count against the sender.
class ByteCount {
 public:
  // The caller body: call on the caller's thread.
  void drain(PtyCaller& caller);

  uint64_t received() const { return received_.load(); }
  // Forgets the first byte, so that the next one starts a run's time.
  void arm() { first_byte_ = 0; }
  Clock::time_point first_byte() const { return Clock::time_point(Clock::duration(first_byte_.load())); }
  Clock::time_point last_byte() const { return Clock::time_point(Clock::duration(last_byte_.load())); }
  // Runs `between` until `total` bytes have come (true, *last the time of
  // the newest byte) or `timeout` passed (false).
  bool wait_for(uint64_t total, Clock::duration timeout, const std::function<void()>& between,
                Clock::time_point* last);

 private:
  std::atomic<uint64_t> received_{0};
  std::atomic<Clock::rep> last_byte_{0};
  std::atomic<Clock::rep> first_byte_{0};
};

// A remote session at 38400 bps on COM1 whose line is the pty's slave,
// served by `driver`. error() is empty when the port opened with it.
class RemoteDoor {
 public:
  RemoteDoor(const std::string& slave_path, Driver driver);
  ~RemoteDoor();
  RemoteDoor(const RemoteDoor&) = delete;
  RemoteDoor& operator=(const RemoteDoor&) = delete;

  const std::string& error() const { return error_; }

 private:
  // COM ports as the process's own serial ports open them, for one run.
  class RunSerialPorts : public host::SerialPorts {
   public:
    bool open(int port, std::string* error) override;
    host::Line* line(int port) override;

   private:
    std::map<int, std::unique_ptr<host::Line>> lines_;
  };

  std::string error_;
  std::string previous_com1_;
  bool had_com1_ = false;

  // Destroyed last: the line closes after the port layer let go of it.
  RunSerialPorts ports_;
  host::FossilService fossil_;
  host::PcBus bus_;
  host::PosixIdle idle_;
  host::HeadlessConsole console_;
  host::Services previous_;
};

// A pty caller and the door on its slave, as most remote benchmarks start:
// ok() is false once `state` was told why not; the door goes first.
class CallerRun {
 public:
  CallerRun(benchmark::State& state, Driver driver);

  bool ok() const { return door_ != nullptr; }
  PtyCaller& caller() { return caller_; }

 private:
  PtyCaller caller_;
  std::unique_ptr<RemoteDoor> door_;
};

// What a display benchmark stands on: the megabyte art file, a caller of
// `kind` whose thread drains and counts everything, and a door on `driver`
// whose line reaches that caller. ok() is false once `state` was told why
// not; the members go in reverse order, the door first.
class DisplayRun {
 public:
  DisplayRun(benchmark::State& state, Driver driver, CallerKind kind = CallerKind::kPty);

  bool ok() const { return door_ != nullptr; }
  const std::string& file() const { return *file_; }
  size_t size() const { return size_; }
  // What the door sends for the file (its bare line feeds mended).
  size_t sent_size() const { return sent_size_; }
  ByteCount& count() { return count_; }

 private:
  const std::string* file_ = nullptr;
  size_t size_ = 0;
  size_t sent_size_ = 0;
  ByteCount count_;  // outlives the caller's thread, which fills it
  PtyCaller caller_;
  std::unique_ptr<RemoteDoor> door_;
};

// Where a run's time starts; it always ends at the newest byte at the
// caller. From the first byte neither cat's start-up nor the door's opening
// of the file and its work before the first batch counts; from the start
// (cat spawned, kx_show_file called) both do.
enum class Timing { kFromFirstByte, kFromStart };

// Runs /bin/cat `file` with its standard output on a new pty's slave (raw,
// as the door's line is) or a new TCP connection to a caller, the caller
// draining it as for the door; the seconds `timing` counts, or a negative
// number with *error set.
double cat_seconds(const std::string& file, size_t size, CallerKind kind, Timing timing, std::string* error);

// Shows `file` to the caller counted by `count`, which has received
// `*expected` bytes so far (advanced by `size`, what the door sends for the
// file: DisplayRun::sent_size), and waits in the idle wait until it has all
// of them: the seconds `timing` counts, as cat_seconds times cat, or a
// negative number with *error set.
double show_file_seconds(const std::string& file, size_t size, ByteCount& count, uint64_t* expected,
                         Timing timing, std::string* error);

// The scheduler's own count of the time run, in seconds: getrusage's user
// and system times are built from timer-tick samples, which charge a door
// whose wakes fall on the tick whole ticks for microseconds of work.
double thread_cpu_seconds();
double process_cpu_seconds();

}  // namespace bench_remote
