/*
 * Plays the client's end of a telnet line one byte at a time. receive sorts wire bytes into data
 * and commands, and passes finished option requests to negotiate and finished subnegotiations to
 * subnegotiation. Both consult ours_ and theirs_, which hold what has been agreed and so decide
 * whether an answer is due. Answers are only appended to the replies string; the caller has to
 * send them to the door, in order.
 */
#include "tools/kestrix-run/telnet_caller.h"

#include <utility>

#include "host/telnet.h"

namespace kestrix_run {
namespace {

namespace tn = host::telnet;

// What this side does itself when the door asks (DO), and lets the door do
// (WILL).
bool we_will(uint8_t option) {
  return option == tn::kBinary || option == tn::kSuppressGoAhead || option == tn::kWindowSize ||
         option == tn::kTerminalType;
}
bool door_may(uint8_t option) {
  return option == tn::kBinary || option == tn::kEcho || option == tn::kSuppressGoAhead;
}

void command(uint8_t verb, uint8_t option, std::string* replies) {
  *replies += static_cast<char>(tn::kIac);
  *replies += static_cast<char>(verb);
  *replies += static_cast<char>(option);
}

}  // namespace

TelnetCaller::TelnetCaller(std::string terminal_type, int columns, int rows)
    : terminal_type_(std::move(terminal_type)), columns_(columns), rows_(rows) {}

void TelnetCaller::receive(const uint8_t* bytes, size_t size, std::string* data, std::string* replies) {
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = bytes[i];
    switch (state_) {
      case State::kData:
        if (b == tn::kIac) {
          state_ = State::kCommand;
        } else if (!(after_cr_ && b == 0)) {
          *data += static_cast<char>(b);
        }
        // Only the byte right after a CR is affected: CR NUL NUL gives CR NUL, as the first NUL
        // clears the flag.
        after_cr_ = b == '\r';
        break;
      case State::kCommand:
        after_cr_ = false;
        if (b == tn::kIac) {
          *data += static_cast<char>(b);
          state_ = State::kData;
        } else if (b >= tn::kWill && b <= tn::kDont) {
          // The four verbs are consecutive, 251 to 254, so the range covers WILL, WONT, DO and
          // DONT. The verb is kept because its option may arrive in a later call.
          verb_ = b;
          state_ = State::kOption;
        } else if (b == tn::kSb) {
          sub_.clear();
          state_ = State::kSub;
        } else {
          state_ = State::kData;  // NOP, GA, AYT and the like
        }
        break;
      case State::kOption:
        negotiate(verb_, b, replies);
        state_ = State::kData;
        break;
      case State::kSub:
        // Bytes past 256 are dropped, so a subnegotiation that never ends cannot grow the buffer,
        // yet the state still waits for its IAC SE.
        if (b == tn::kIac) state_ = State::kSubIac;
        else if (sub_.size() < 256) sub_ += static_cast<char>(b);
        break;
      case State::kSubIac:
        if (b == tn::kSe) {
          subnegotiation(replies);
          state_ = State::kData;
        } else {
          // A doubled IAC is one 0xFF of content; another byte after IAC is dropped and the
          // subnegotiation goes on.
          if (b == tn::kIac && sub_.size() < 256) sub_ += static_cast<char>(b);
          state_ = State::kSub;
        }
        break;
    }
  }
}

void TelnetCaller::negotiate(uint8_t verb, uint8_t option, std::string* replies) {
  switch (verb) {
    case tn::kDo:
      if (ours_[option]) return;
      // A refusal leaves the table as it was, so a repeated request is refused again.
      if (!we_will(option)) return command(tn::kWont, option, replies);
      ours_[option] = true;
      command(tn::kWill, option, replies);
      // The size follows the WILL, so the door sees the option agreed before its data comes.
      if (option == tn::kWindowSize) send_window(replies);
      return;
    case tn::kDont:
      if (!ours_[option]) return;
      ours_[option] = false;
      return command(tn::kWont, option, replies);
    case tn::kWill:
      if (theirs_[option]) return;
      if (!door_may(option)) return command(tn::kDont, option, replies);
      theirs_[option] = true;
      return command(tn::kDo, option, replies);
    case tn::kWont:
      if (!theirs_[option]) return;
      theirs_[option] = false;
      return command(tn::kDont, option, replies);
  }
}

void TelnetCaller::subnegotiation(std::string* replies) {
  // Answers only a SEND for the terminal type, and only once that option has been agreed.
  if (sub_.size() < 2 || static_cast<uint8_t>(sub_[0]) != tn::kTerminalType ||
      static_cast<uint8_t>(sub_[1]) != tn::kSend || !ours_[tn::kTerminalType])
    return;
  *replies += static_cast<char>(tn::kIac);
  *replies += static_cast<char>(tn::kSb);
  *replies += static_cast<char>(tn::kTerminalType);
  *replies += static_cast<char>(tn::kIs);
  *replies += terminal_type_;
  *replies += static_cast<char>(tn::kIac);
  *replies += static_cast<char>(tn::kSe);
}

void TelnetCaller::send_window(std::string* replies) const {
  *replies += static_cast<char>(tn::kIac);
  *replies += static_cast<char>(tn::kSb);
  *replies += static_cast<char>(tn::kWindowSize);
  // Each size goes out as two bytes, high one first, and a byte of 255 is doubled: 80 is sent as 0
  // 80, and 255 as 0 255 255.
  for (int value : {columns_, rows_}) {
    for (uint8_t byte : {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)}) {
      *replies += static_cast<char>(byte);
      if (byte == tn::kIac) *replies += static_cast<char>(byte);
    }
  }
  *replies += static_cast<char>(tn::kIac);
  *replies += static_cast<char>(tn::kSe);
}

void TelnetCaller::escape(const std::string& typed, std::string* wire) {
  for (char c : typed) {
    *wire += c;
    if (static_cast<uint8_t>(c) == tn::kIac) *wire += c;
  }
}

// The size is kept even when no report is due, so a later request for the window option gets the
// current one.
void TelnetCaller::resize(int columns, int rows, std::string* replies) {
  columns_ = columns;
  rows_ = rows;
  if (ours_[tn::kWindowSize]) send_window(replies);
}

}  // namespace kestrix_run
