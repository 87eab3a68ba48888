/*
 * Translates between the console's messages and the bytes sent on the socket, for both ends.
 * append_frame() puts a type byte and a two-byte length before a payload. FrameReader collects
 * bytes as they arrive and gives back whole frames, however the stream was split. The encode and
 * decode pairs handle what is inside a payload, and the decoders with a fixed layout check the
 * size before they read a field.
 */
#include "host/posix/console_wire.h"

#include <cstring>

namespace host {
namespace {

// Little-endian fields, written and read by explicit bytes.
void put_le(std::string* out, uint64_t value, int bytes) {
  // Lowest byte first: 0x1234 in two bytes goes out as 34 12, whatever the machine's own byte
  // order.
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The caller must have checked that offset + bytes lies within the input. The inner cast to
// uint8_t matters where char is signed: 0xFB would otherwise widen to a negative number and set
// all the higher bits.
uint64_t get_le(std::string_view in, size_t offset, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(static_cast<uint8_t>(in[offset + i])) << (8 * i);
  return value;
}

constexpr ConsoleFrame kKnownFrames[] = {
    ConsoleFrame::kHello,   ConsoleFrame::kKeys, ConsoleFrame::kShellDone, ConsoleFrame::kListing,
    ConsoleFrame::kRefused, ConsoleFrame::kPage, ConsoleFrame::kBeep,      ConsoleFrame::kRunShell,
    ConsoleFrame::kEnded,
};

// A type missing from kKnownFrames breaks the reader, so a new frame type must be added there too.
bool known(uint8_t type) {
  for (ConsoleFrame frame : kKnownFrames) {
    if (static_cast<uint8_t>(frame) == type) return true;
  }
  return false;
}

// Listing: node 16, minutes 16 (signed), since 64, then the name.
constexpr size_t kListingFixed = 12;
// Page: the cells, then row, column and the cursor's two shape lines.
constexpr size_t kPagePayload = kPageBytes + 4;
constexpr size_t kNameMost = 64;

}  // namespace

// A payload over the limit is cut, not refused, so that the length field always matches the bytes
// that follow.
void append_frame(std::string* out, ConsoleFrame type, std::string_view payload) {
  const size_t length = payload.size() > kMaxConsolePayload ? kMaxConsolePayload : payload.size();
  out->push_back(static_cast<char>(type));
  put_le(out, length, 2);
  out->append(payload.data(), length);
}

void FrameReader::feed(const char* bytes, size_t count) {
  if (!broken_) buffer_.append(bytes, count);
}

// Gives one frame a call and is meant to be called until it returns false. False means either that
// more bytes are needed or that the stream is broken; broken() tells which.
bool FrameReader::next(ConsoleFrame* type, std::string* payload) {
  if (broken_ || buffer_.size() < kConsoleFrameHeader) return false;
  const auto raw_type = static_cast<uint8_t>(buffer_[0]);
  const size_t length = get_le(buffer_, 1, 2);
  // Judged from the header alone, without waiting for a payload that may never come. The state is
  // final: the stream has no marker from which to find the next frame's start.
  if (!known(raw_type) || length > kMaxConsolePayload) {
    broken_ = true;
    buffer_.clear();
    return false;
  }
  // The partial frame stays in the buffer and the outputs are untouched until feed() brings the
  // rest.
  if (buffer_.size() < kConsoleFrameHeader + length) return false;
  *type = static_cast<ConsoleFrame>(raw_type);
  payload->assign(buffer_, kConsoleFrameHeader, length);
  buffer_.erase(0, kConsoleFrameHeader + length);
  return true;
}

std::string encode_hello(const ConsoleHello& hello) {
  return {static_cast<char>(hello.version), static_cast<char>(hello.purpose)};
}

std::optional<ConsoleHello> decode_hello(std::string_view payload) {
  if (payload.size() != 2) return std::nullopt;
  ConsoleHello hello;
  hello.version = static_cast<uint8_t>(payload[0]);
  const auto purpose = static_cast<uint8_t>(payload[1]);
  // Checked before the cast, so a decoded hello holds one of the two purposes that answer_hello()
  // tells apart.
  if (purpose != static_cast<uint8_t>(ConsolePurpose::kAttach) && purpose != static_cast<uint8_t>(ConsolePurpose::kList))
    return std::nullopt;
  hello.purpose = static_cast<ConsolePurpose>(purpose);
  return hello;
}

std::string encode_listing(const ConsoleListing& listing) {
  std::string out;
  put_le(&out, static_cast<uint16_t>(listing.node), 2);
  // Negative minutes survive the trip: -5 is stored as 0xFFFB, bytes FB FF, and decode_listing()
  // reads it back through int16_t as -5.
  put_le(&out, static_cast<uint16_t>(static_cast<int16_t>(listing.minutes_left)), 2);
  put_le(&out, static_cast<uint64_t>(listing.since), 8);
  // Cut to the length decode_listing() accepts; with the 12 fixed bytes the payload is at most 76.
  out += listing.caller.substr(0, kNameMost);
  return out;
}

// The name has no length field of its own: it is whatever follows the fixed part, and may be
// empty.
std::optional<ConsoleListing> decode_listing(std::string_view payload) {
  if (payload.size() < kListingFixed || payload.size() > kListingFixed + kNameMost) return std::nullopt;
  ConsoleListing listing;
  listing.node = static_cast<int>(get_le(payload, 0, 2));
  listing.minutes_left = static_cast<int16_t>(get_le(payload, 2, 2));
  listing.since = static_cast<int64_t>(get_le(payload, 4, 8));
  listing.caller.assign(payload.substr(kListingFixed));
  return listing;
}

std::string encode_page(const uint8_t* cells, const CursorState& cursor) {
  std::string out(reinterpret_cast<const char*>(cells), kPageBytes);
  out.push_back(static_cast<char>(cursor.row));
  out.push_back(static_cast<char>(cursor.column));
  out.push_back(static_cast<char>(cursor.start_line));
  out.push_back(static_cast<char>(cursor.end_line));
  return out;
}

bool decode_page(std::string_view payload, ConsolePage* page) {
  // The size must match exactly, which keeps the copy and the four cursor reads within the
  // payload.
  if (payload.size() != kPagePayload) return false;
  std::memcpy(page->cells, payload.data(), kPageBytes);
  page->cursor.row = static_cast<uint8_t>(payload[kPageBytes]);
  page->cursor.column = static_cast<uint8_t>(payload[kPageBytes + 1]);
  page->cursor.start_line = static_cast<uint8_t>(payload[kPageBytes + 2]);
  page->cursor.end_line = static_cast<uint8_t>(payload[kPageBytes + 3]);
  return true;
}

std::string encode_keys(const std::vector<uint16_t>& keys) {
  std::string out;
  for (uint16_t key : keys) put_le(&out, key, 2);
  return out;
}

std::vector<uint16_t> decode_keys(std::string_view payload) {
  std::vector<uint16_t> keys;
  // A leftover odd byte is ignored: five bytes give two keys.
  for (size_t at = 0; at + 2 <= payload.size(); at += 2) keys.push_back(static_cast<uint16_t>(get_le(payload, at, 2)));
  return keys;
}

// NUL separates the pieces, which works because a program's path and arguments cannot contain one.
// Path "a" with arguments "b" and "" becomes a, NUL, b, NUL.
std::string encode_command(const std::string& path, const std::vector<std::string>& arguments) {
  std::string out = path;
  for (const std::string& argument : arguments) {
    out.push_back('\0');
    out += argument;
  }
  return out;
}

bool decode_command(std::string_view payload, std::string* path, std::vector<std::string>* arguments) {
  if (payload.empty()) return false;
  arguments->clear();
  size_t start = 0;
  bool first = true;
  for (;;) {
    const size_t end = payload.find('\0', start);
    // The last piece has no NUL after it and runs to the end. Empty pieces are kept, so a payload
    // ending in NUL yields an empty last argument.
    const std::string_view piece = payload.substr(start, end == std::string_view::npos ? end : end - start);
    if (first) *path = std::string(piece);
    else arguments->emplace_back(piece);
    first = false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // An empty path makes the command invalid, though both outputs have been overwritten by then.
  return !path->empty();
}

std::string encode_shell_outcome(const ShellOutcome& outcome) {
  std::string out;
  // Each value is kept to one byte, so 255 is the largest exit code that can be reported.
  put_le(&out, static_cast<uint8_t>(outcome.dos_error), 1);
  put_le(&out, static_cast<uint8_t>(outcome.exit_code), 1);
  return out;
}

std::optional<ShellOutcome> decode_shell_outcome(std::string_view payload) {
  if (payload.size() != 2) return std::nullopt;
  return ShellOutcome{static_cast<uint8_t>(payload[0]), static_cast<uint8_t>(payload[1])};
}

}  // namespace host
