// Console wire: the frames between a door that serves its console on a
// socket and the `tarnwell --attach` that shows it.
//
// A frame is a type byte, a 16-bit little-endian payload length and the
// payload; nothing longer than kMaxConsolePayload is ever sent, and a
// reader that meets one (or an unknown type) gives up on the connection
// rather than guess. The attacher paints the page itself, with the same
// painter and key decoder as a console on the door's own terminal, so the
// wire carries pages and BIOS key codes, never terminal sequences: the
// attacher's terminal type, size and locale are its own affair.
//
//   attacher -> door                      door -> attacher
//   kHello     version, purpose           kListing   node, minutes left,
//   kKeys      16-bit key codes                      since, caller's name
//   kShellDone DOS error, exit code       kRefused   why, as text
//                                         kPage      the 4000-byte page and
//                                                    the cursor
//                                         kBeep
//                                         kRunShell  program and arguments
//                                         kEnded     the door's last words
//
// Offers: the frame types, append_frame(), FrameReader, and the payload
// codecs of each frame (pure, tested on their own).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/console.h"
#include "host/video.h"

namespace host {

enum class ConsoleFrame : uint8_t {
  kHello = 1,
  kKeys = 2,
  kShellDone = 3,
  kListing = 16,
  kRefused = 17,
  kPage = 18,
  kBeep = 19,
  kRunShell = 20,
  kEnded = 21,
};

constexpr size_t kMaxConsolePayload = 8192;
constexpr size_t kConsoleFrameHeader = 3;
constexpr uint8_t kConsoleWireVersion = 1;

enum class ConsolePurpose : uint8_t { kAttach = 1, kList = 2 };

// Appends one frame; the payload must not exceed kMaxConsolePayload.
void append_frame(std::string* out, ConsoleFrame type, std::string_view payload = {});

// Collects bytes from a connection and hands out whole frames.
class FrameReader {
 public:
  void feed(const char* bytes, size_t count);
  // The next whole frame, if one is there.
  bool next(ConsoleFrame* type, std::string* payload);
  // A frame that cannot be right arrived; the connection is not to be
  // trusted any further.
  bool broken() const { return broken_; }

 private:
  std::string buffer_;
  bool broken_ = false;
};

struct ConsoleHello {
  uint8_t version = kConsoleWireVersion;
  ConsolePurpose purpose = ConsolePurpose::kAttach;
};
std::string encode_hello(const ConsoleHello& hello);
std::optional<ConsoleHello> decode_hello(std::string_view payload);

// What `tarnwell --list` shows of a running door.
using ConsoleListing = ConsoleSession;
std::string encode_listing(const ConsoleListing& listing);
std::optional<ConsoleListing> decode_listing(std::string_view payload);

struct ConsolePage {
  uint8_t cells[kPageBytes] = {};
  CursorState cursor;
};
std::string encode_page(const uint8_t* cells, const CursorState& cursor);
bool decode_page(std::string_view payload, ConsolePage* page);

std::string encode_keys(const std::vector<uint16_t>& keys);
std::vector<uint16_t> decode_keys(std::string_view payload);

// A program for the attacher to run: path first, then argv, NUL-separated.
std::string encode_command(const std::string& path, const std::vector<std::string>& arguments);
bool decode_command(std::string_view payload, std::string* path, std::vector<std::string>* arguments);

struct ShellOutcome {
  int dos_error = 0;  // 0, or 2 not found as a spawn reports it
  int exit_code = 0;
};
std::string encode_shell_outcome(const ShellOutcome& outcome);
std::optional<ShellOutcome> decode_shell_outcome(std::string_view payload);

}  // namespace host
