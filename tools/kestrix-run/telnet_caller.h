// The caller's side of telnet, for a door whose line carries raw telnet.
//
// Principles of operation. The door is the telnet server and negotiates;
// this side answers as an ordinary client would: it agrees to binary both
// ways, to the door's echo and to suppressing go-ahead, reports its window
// (NAWS) and its terminal type (TTYPE), and refuses every other option.
// It answers only requests that change an option's state, so two sides
// can never ping-pong. Commands leave the data stream; IAC IAC is one 0xFF,
// and the NUL a server sends after a bare CR in text mode goes too. Like
// host::TelnetFilter it is a pure state machine, so a command split across
// reads resumes where it stopped.
//
// Offers: TelnetCaller
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrix_run {

class TelnetCaller {
 public:
  TelnetCaller(std::string terminal_type, int columns, int rows);
  // Appends the data among `size` wire bytes to *data and answers to *replies.
  void receive(const uint8_t* bytes, size_t size, std::string* data, std::string* replies);
  // Appends typed bytes to *wire with 0xFF doubled.
  static void escape(const std::string& typed, std::string* wire);
  // A new window size, reported when the door asked for reports.
  void resize(int columns, int rows, std::string* replies);

 private:
  enum class State : uint8_t { kData, kCommand, kOption, kSub, kSubIac };
  void negotiate(uint8_t verb, uint8_t option, std::string* replies);
  void subnegotiation(std::string* replies);
  void send_window(std::string* replies) const;

  std::string terminal_type_;
  int columns_, rows_;
  State state_ = State::kData;
  uint8_t verb_ = 0;
  bool after_cr_ = false;
  std::string sub_;
  // Whether each option is on, on our side (we WILL) and the door's.
  std::array<bool, 256> ours_{};
  std::array<bool, 256> theirs_{};
};

}  // namespace kestrix_run
