// Telnet: the byte-level protocol of a line that carries raw telnet.
//
// Principles of operation. TelnetFilter is a pure state machine: bytes from
// the wire go in, the caller's data bytes and our answers come out. It holds
// no descriptor and does no I/O, so a line applies it where it reads and
// queues, and tests drive it with byte scripts. Its state is an enum plus the
// option tables, so a sequence split across two reads resumes where it
// stopped.
//
// What it does with the client's bytes:
//   - IAC IAC is one data byte 0xFF; other IAC commands (NOP, GA, AYT...)
//     and IAC SB ... IAC SE subnegotiations leave the stream.
//   - WILL/WONT/DO/DONT are answered as the option tables say: we echo and
//     suppress go-ahead (so clients go to character mode), go binary both
//     ways (code page 437 needs all 8 bits), take the client's window size
//     (NAWS) and terminal type (TTYPE), and refuse everything else once per
//     option. A request is answered only when it changes an option's state,
//     so two sides that disagree cannot ping-pong, and a client that keeps
//     turning one option on and off is answered for its first change each
//     way only: after that the option stays off and unanswered, so a flood
//     of requests costs no output. A refused or unanswered option changes
//     nothing.
//   - NAWS reports (IAC SB NAWS columns rows IAC SE) and TTYPE answers
//     (IAC SB TTYPE IS name IAC SE) are kept, also when split across reads;
//     the type is asked for once, as soon as the client agrees to TTYPE.
//   - CR NUL and CR LF arrive as CR, the Enter a door expects.
// greet() opens a session: IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD,
// IAC DO SUPPRESS-GO-AHEAD, IAC WILL BINARY, IAC DO BINARY, IAC DO NAWS,
// IAC DO TTYPE.
//
// escape() prepares data for the wire: 0xFF doubled, and while our side is
// not binary a bare CR sent as CR NUL, as the protocol's text mode wants.
// TelnetOutputTracker follows what has gone out, so that discarding queued
// output never leaves the client in the middle of a command or an escaped
// 0xFF.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

namespace telnet {
constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;

constexpr uint8_t kBinary = 0;
constexpr uint8_t kEcho = 1;
constexpr uint8_t kSuppressGoAhead = 3;
constexpr uint8_t kTerminalType = 24;
constexpr uint8_t kWindowSize = 31;

// TTYPE subnegotiation verbs.
constexpr uint8_t kIs = 0;
constexpr uint8_t kSend = 1;
}  // namespace telnet

class TelnetFilter {
 public:
  // Appends the opening requests to *replies.
  void greet(std::vector<uint8_t>* replies);
  // Takes `size` bytes from the wire. Writes the data bytes among them to
  // `data` (at most `size`; `data` may be `input` itself, the filter never
  // writes ahead of what it has read) and appends answers to *replies.
  // Returns the number of data bytes.
  size_t receive(const uint8_t* input, size_t size, uint8_t* data, std::vector<uint8_t>* replies);
  // Appends `size` data bytes to *wire with every 0xFF doubled, and a NUL
  // after each CR not followed by LF while our side is not binary.
  void escape(const uint8_t* data, size_t size, std::vector<uint8_t>* wire) const;

  // Whether an option is on: ours (we WILL) or the client's (it WILL).
  bool local_enabled(uint8_t option) const { return options_[option].local == kYes; }
  bool remote_enabled(uint8_t option) const { return options_[option].remote == kYes; }

  // The client's window as NAWS last reported it; 0 when unknown.
  uint16_t window_columns() const { return window_columns_; }
  uint16_t window_rows() const { return window_rows_; }
  // The client's terminal type as TTYPE reported it; empty when unknown.
  const char* terminal_type() const { return terminal_type_; }
  // Goes up by one whenever a report above changes.
  uint32_t reports() const { return reports_; }
  // No answer to our NAWS and TTYPE requests is outstanding (refused
  // counts as an answer).
  bool settled() const;

  static constexpr size_t kTerminalTypeMax = 40;

 private:
  enum class State : uint8_t { kData, kCommand, kOption, kSub, kSubCommand };
  // One side of an option: off, on, or asked for and not yet answered.
  enum Side : uint8_t { kNo, kYes, kWantYes };
  struct OptionState {
    Side local = kNo;
    Side remote = kNo;
    // A refusal went out already, per side: a client that asks again is
    // not answered again.
    bool local_refused = false;
    bool remote_refused = false;
    // Changes the client made and we answered, per side.
    uint8_t local_changes = 0;
    uint8_t remote_changes = 0;
  };

  void command(uint8_t byte);
  void negotiate(uint8_t verb, uint8_t option, std::vector<uint8_t>* replies);
  void remote_turned_on(uint8_t option, std::vector<uint8_t>* replies);
  void subnegotiation();
  static void send(uint8_t verb, uint8_t option, std::vector<uint8_t>* replies);

  State state_ = State::kData;
  uint8_t verb_ = 0;
  bool after_cr_ = false;
  std::array<OptionState, 256> options_{};

  // The subnegotiation being read: its option and bytes, IAC IAC undone.
  // Longer ones are cut; nothing we take needs more.
  static constexpr size_t kSubMax = 64;
  uint8_t sub_[kSubMax] = {};
  size_t sub_length_ = 0;

  uint16_t window_columns_ = 0;
  uint16_t window_rows_ = 0;
  char terminal_type_[kTerminalTypeMax + 1] = "";
  uint32_t reports_ = 0;
};

// Follows the bytes that have gone to the client, to know whether it is in
// the middle of an IAC sequence. Our output holds data, IAC IAC, three-byte
// negotiation and our one subnegotiation (IAC SB TTYPE SEND IAC SE).
class TelnetOutputTracker {
 public:
  void sent(const uint8_t* bytes, size_t size);
  // How many of the `size` queued bytes, which follow what was sent, the
  // client still needs to finish the sequence it is in (0 when none).
  size_t unfinished(const uint8_t* queued, size_t size) const;

 private:
  enum State : uint8_t { kData, kAfterIac, kAfterVerb, kSub, kSubIac };
  static State step(State state, uint8_t byte);
  State state_ = kData;
};

}  // namespace host
