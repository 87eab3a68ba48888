// One run of delivery_door against a caller who reads late or slowly: the
// door sends its screen and ends at once, and the caller, on the line kind
// the case names, takes the bytes at its own pace until the line ends.
//
// run_delivery() makes no test assertions (the soak runs many at once, in
// threads); it says what happened: the bytes the caller got against the
// bytes it should have got, the exit code, and whether anything hung.
#pragma once

#include <string>

namespace e2e {

enum class DeliveryLine {
  kPtyDevice,     // the door opens the pty's slave by name (KESTRIX_COM1=/dev/pts/N)
  kPtyStdio,      // the slave is the door's standard input and output (a BBS's pty)
  kTcpInherited,  // a TCP connection the door inherits (fd:N)
  kTcpConnect,    // the door connects to the caller's listener (connect:HOST:PORT)
};
enum class DeliveryReader {
  kLate,  // takes nothing until 2 s after the door has sent everything
  kSlow,  // takes a few kilobytes a second from the start
  // As a BBS that drops the pty's unread output once the door has gone:
  // reads at 12 KB (or 100 KB) a second from the start, and stops for good
  // 200 ms after the door has exited.
  kDropsUnreadAt12K,
  kDropsUnreadAt100K,
};

struct DeliveryCase {
  DeliveryLine line;
  bool utf8;
  bool uart;  // the internal driver (else the FOSSIL)
  bool hang_up;
  DeliveryReader reader;
};

struct DeliveryResult {
  int exit_code = -1;   // -1: the door did not end in time (a hang)
  int expected_exit = 0;
  size_t expected_bytes = 0;
  size_t received_bytes = 0;
  bool bytes_match = false;
  std::string problem;  // empty when all went right; else what went wrong
  bool ok() const { return problem.empty(); }
};

std::string delivery_case_name(const DeliveryCase& c);
DeliveryResult run_delivery(const DeliveryCase& c);

}  // namespace e2e
