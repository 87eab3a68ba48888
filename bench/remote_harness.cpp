// The remote-session harness of remote_harness.h.
#include "bench/remote_harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bench/megabyte_art.h"
#include "door/base/library_state.h"
#include "door/term/display.h"
#include "host/idle.h"
#include "host/caller_line.h"
#include "host/posix/line_raw_mode.h"
#include "tests/harness/fake_session.h"

namespace bench_remote {
namespace {

constexpr size_t kReadChunk = 64 * 1024;
constexpr int kCatTimeoutSeconds = 30;

// What the benchmarks' BBS presets besides the harness's remote caller: the
// character set named at launch (so no probe waits a second for a caller
// who answers nothing), and no log, which would land in the working
// directory.
void bench_presets() {
  kx_control.launch_charset = KX_CHARSET_CP437;
  kx_control.log_disabled = 1;
}

}  // namespace

const char* driver_name(Driver driver) { return driver == Driver::kFossil ? "fossil" : "uart"; }

// --- PtyCaller ---

PtyCaller::PtyCaller(CallerKind kind) : kind_(kind) {
  if (kind == CallerKind::kTcp) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      if (listener_ >= 0) ::close(listener_);
      listener_ = -1;
      return;
    }
    port_ = ntohs(address.sin_port);
    slave_path_ = "connect:127.0.0.1:" + std::to_string(port_);
    return;
  }
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0) return;
  const char* name = grantpt(master_) == 0 && unlockpt(master_) == 0 ? ptsname(master_) : nullptr;
  if (name == nullptr) {
    ::close(master_);
    master_ = -1;
    return;
  }
  slave_path_ = name;
  termios raw{};
  if (tcgetattr(master_, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(master_, TCSANOW, &raw);
  }
}

PtyCaller::~PtyCaller() {
  stop();
  if (master_ >= 0) ::close(master_);
  if (listener_ >= 0) ::close(listener_);
}

int PtyCaller::connect_client() const {
  const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port_));
  if (client >= 0 && connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return client;
  if (client >= 0) ::close(client);
  return -1;
}

void PtyCaller::start(std::function<void(PtyCaller&)> body) {
  stop();
  stop_ = false;
  thread_ = std::thread([this, body = std::move(body)] {
    pthread_setname_np(pthread_self(), "caller");  // tells the caller from the door in a profile
    body(*this);
  });
}

void PtyCaller::stop() {
  {
    std::lock_guard<std::mutex> hold(sleep_mutex_);
    stop_ = true;
  }
  sleep_wake_.notify_all();
  join();
}

void PtyCaller::join() {
  if (thread_.joinable()) thread_.join();
}

bool PtyCaller::wait_readable(int ms) {
  if (stopping()) return false;
  if (master_ < 0 && listener_ >= 0) {
    // The door (or cat) has not connected yet: take the connection first.
    pollfd incoming{listener_, POLLIN, 0};
    if (poll(&incoming, 1, ms) <= 0) return false;
    master_ = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    return false;
  }
  pollfd ready{master_, POLLIN, 0};
  const int got = poll(&ready, 1, ms);
  if (got > 0 && (ready.revents & POLLIN)) return true;
  // A closed slave shows as POLLHUP at once: without the sleep the caller
  // would spin until the next slave opens.
  if (got > 0) sleep_ms(1);
  return false;
}

bool PtyCaller::sleep_ms(int ms) {
  std::unique_lock<std::mutex> hold(sleep_mutex_);
  return !sleep_wake_.wait_for(hold, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
}

// --- ByteCount ---

void ByteCount::drain(PtyCaller& caller) {
  std::unique_ptr<char[]> buffer(new char[kReadChunk]);
  while (!caller.stopping()) {
    if (!caller.wait_readable(20)) continue;
    for (;;) {
      const ssize_t got = ::read(caller.master(), buffer.get(), kReadChunk);
      if (got <= 0) break;
      const Clock::rep now = Clock::now().time_since_epoch().count();
      last_byte_ = now;
      Clock::rep none = 0;
      first_byte_.compare_exchange_strong(none, now);
      received_ += static_cast<uint64_t>(got);
    }
  }
}

bool ByteCount::wait_for(uint64_t total, Clock::duration timeout, const std::function<void()>& between,
                         Clock::time_point* last) {
  const auto deadline = Clock::now() + timeout;
  while (received() < total) {
    if (Clock::now() > deadline) return false;
    between();
  }
  *last = last_byte();
  return true;
}

// --- RemoteDoor ---

bool RemoteDoor::RunSerialPorts::open(int port, std::string* error) {
  if (lines_.count(port)) return true;
  std::unique_ptr<host::Line> line = host::open_line(host::line_for_com_port(port), error);
  if (!line) return false;
  // As the host's own ports do: the caller's character set applies between
  // the drivers and the line (bytes pass as they are for CP437).
  lines_[port] = std::make_unique<host::CallerLine>(std::move(line));
  return true;
}

host::Line* RemoteDoor::RunSerialPorts::line(int port) {
  const auto found = lines_.find(port);
  return found == lines_.end() ? nullptr : found->second.get();
}

RemoteDoor::RemoteDoor(const std::string& slave_path, Driver driver) {
  if (const char* com1 = getenv("KESTRIX_COM1")) {
    had_com1_ = true;
    previous_com1_ = com1;
  }
  setenv("KESTRIX_COM1", slave_path.c_str(), 1);

  host::Services mine;
  mine.serial_ports = &ports_;
  mine.fossil = &fossil_;
  mine.bus = &bus_;
  mine.idle = &idle_;
  mine.console = &console_;
  previous_ = host::install(mine);

  harness::start_remote_session(driver == Driver::kFossil ? harness::Driver::kFossil : harness::Driver::kUart,
                                bench_presets);
  // What the drop file of an ANSI caller who answered "non-stop" (no page
  // prompts to wait on) would have said.
  kx_control.caller_ansi = 1;
  kx_control.caller_screen_rows = 24;
  kx_control.more_prompts_on = 0;
  const uint8_t wanted = driver == Driver::kFossil ? 1 : 2;
  if (kx_control.port_driver != wanted) {
    error_ = std::string("the port did not open with the ") + driver_name(driver) +
             " driver (is KESTRIX_FOSSIL=off set?)";
  }
}

RemoteDoor::~RemoteDoor() {
  if (kestrix::session_started) kx_port_close();
  harness::reset_library();
  host::install(previous_);
  if (had_com1_) {
    setenv("KESTRIX_COM1", previous_com1_.c_str(), 1);
  } else {
    unsetenv("KESTRIX_COM1");
  }
}

// --- cat ---

namespace {

// The seconds from where `timing` starts a run to the newest byte.
double run_seconds(Timing timing, Clock::time_point start, const ByteCount& count, Clock::time_point last) {
  const Clock::time_point from = timing == Timing::kFromStart ? start : count.first_byte();
  return std::chrono::duration<double>(last - from).count();
}

}  // namespace

double cat_seconds(const std::string& file, size_t size, CallerKind kind, Timing timing, std::string* error) {
  ByteCount count;  // outlives the caller's thread, which fills it
  PtyCaller caller(kind);
  if (!caller.ok()) {
    *error = "cannot make the caller's end";
    return -1;
  }
  // The parent holds the slave (or its end of the connection) open until
  // everything has been read, so the caller never sees the hang-up before
  // the last bytes.
  int slave = -1;
  if (kind == CallerKind::kTcp) {
    slave = caller.connect_client();
    if (slave < 0) {
      *error = "cannot connect to the caller";
      return -1;
    }
  } else {
    slave = ::open(caller.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (slave < 0 || tcgetattr(slave, &raw) != 0) {
      *error = "cannot open the pty's slave";
      if (slave >= 0) ::close(slave);
      return -1;
    }
    // Raw as the door makes its line (the device kind's extra wire flags do
    // nothing on a pty).
    host::make_raw(raw);
    tcsetattr(slave, TCSANOW, &raw);
  }

  caller.start([&count](PtyCaller& self) { count.drain(self); });
  const char* argv[] = {"cat", file.c_str(), nullptr};
  // Spawned, not forked: a fork marks every page of this process
  // copy-on-write, and the door's next run would pay a page fault for each
  // page of its buffers it writes, which a door that forks nothing never
  // does.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, slave, STDOUT_FILENO);
  pid_t child = -1;
  const Clock::time_point start = Clock::now();
  const int spawned = posix_spawn(&child, "/bin/cat", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    *error = "cannot start cat";
    caller.stop();
    ::close(slave);
    return -1;
  }
  Clock::time_point last;
  const bool all = count.wait_for(size, std::chrono::seconds(kCatTimeoutSeconds),
                                  [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }, &last);
  if (!all) kill(child, SIGKILL);  // cat stuck: the run fails, the bench goes on
  int status = 0;
  waitpid(child, &status, 0);
  caller.stop();
  ::close(slave);
  if (!all || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *error = "cat did not deliver the whole file";
    return -1;
  }
  return run_seconds(timing, start, count, last);
}

double show_file_seconds(const std::string& file, size_t size, ByteCount& count, uint64_t* expected,
                         Timing timing, std::string* error) {
  // The caller has 30 s for a megabyte: a door far below the line's rate
  // still finishes, and one that lost output does not hang the benchmark.
  constexpr auto kDeliveryTimeout = std::chrono::seconds(30);
  *expected += size;
  count.arm();
  const Clock::time_point start = Clock::now();
  if (kx_show_file(file.c_str()) == 0) {
    *error = "kx_show_file did not find the file";
    return -1;
  }
  Clock::time_point last;
  if (!count.wait_for(*expected, kDeliveryTimeout, [] { host::idle().wait(1); }, &last)) {
    *error = "the caller did not receive the whole file";
    return -1;
  }
  return run_seconds(timing, start, count, last);
}

namespace {

double cpu_clock_seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

double thread_cpu_seconds() { return cpu_clock_seconds(CLOCK_THREAD_CPUTIME_ID); }

double process_cpu_seconds() { return cpu_clock_seconds(CLOCK_PROCESS_CPUTIME_ID); }

CallerRun::CallerRun(benchmark::State& state, Driver driver) {
  if (!caller_.ok()) {
    state.SkipWithError("cannot make a pty");
    return;
  }
  auto door = std::make_unique<RemoteDoor>(caller_.slave_path(), driver);
  if (!door->error().empty()) {
    state.SkipWithError(door->error().c_str());
    return;
  }
  door_ = std::move(door);
}

DisplayRun::DisplayRun(benchmark::State& state, Driver driver, CallerKind kind) : caller_(kind) {
  file_ = &bench_art::megabyte_art_file(&size_, &sent_size_);
  if (size_ == 0) {
    state.SkipWithError("the art files were not found");
    return;
  }
  if (!caller_.ok()) {
    state.SkipWithError("cannot make the caller's end");
    return;
  }
  caller_.start([this](PtyCaller& self) { count_.drain(self); });
  auto door = std::make_unique<RemoteDoor>(caller_.slave_path(), driver);
  if (!door->error().empty()) {
    state.SkipWithError(door->error().c_str());
    return;
  }
  door_ = std::move(door);
}

}  // namespace bench_remote
