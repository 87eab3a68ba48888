// Formatted output with embedded colour codes.
//
// The arguments are formatted into one buffer, which is then scanned for two
// kinds of code: a colour description between two colour_delimiter_char
// characters (read by kx_parse_colour, which stops at the delimiter while
// the scan runs), and attribute_code_char followed by a raw attribute byte
// (0xFF leaves the colour as it is). Plain text between codes goes out as
// one block per run, never a byte at a time; a text without codes goes out
// whole through kx_write_text. A code character at the very end, or a
// description that is never closed, ends the output there.
//
// The buffer takes 511 characters; a longer result is cut at 511, since a
// door's line of output is far shorter and the rest cannot be kept safely.
// A call made while another is still sending (from an application hook that
// the kernel runs inside a send) formats into a buffer of its own, so the
// outer call's text is not overwritten under it.
//
// Offers: kx_print_formatted.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "door/base/upward.h"
#include "door/com/com.h"
#include "door/term/colour.h"
#include "door/term/format.h"
#include "door/term/output.h"
#include "door/util/kx_assert.h"
#include "kestrix/control.h"

namespace {

constexpr size_t kFormatBufferSize = 512;
constexpr int16_t kUnchangedColour = -1;  // what the attribute byte 0xFF stands for

// Obtained on the first call and kept for the life of the process.
char* format_buffer = nullptr;
// Calls under way; only the outermost one uses format_buffer.
int calls_running = 0;

class CallInProgress {
 public:
  CallInProgress() { ++calls_running; }
  ~CallInProgress() { --calls_running; }
  CallInProgress(const CallInProgress&) = delete;
  CallInProgress& operator=(const CallInProgress&) = delete;
};

// The parser's stop character belongs to the scan; it goes back to what it
// was (none, outside a nested call) however the scan ends, the kernel ending
// the session inside a send included.
class ScanGuard {
 public:
  explicit ScanGuard(char delimiter) : saved_stop_(kestrix::colour_parse_stop) {
    kestrix::colour_parse_stop = delimiter;
  }
  ~ScanGuard() { kestrix::colour_parse_stop = saved_stop_; }
  ScanGuard(const ScanGuard&) = delete;
  ScanGuard& operator=(const ScanGuard&) = delete;

 private:
  char saved_stop_;
};

void send_run(const char* start, size_t length) {
  if (length > 0) kx_write_block(start, static_cast<int16_t>(length), 1);
}

// Sends `text` with its codes turned into colour changes.
void send_with_codes(const char* text, char delimiter, char attribute_code) {
  ScanGuard guard(delimiter);
  const char* run = text;
  const char* at = text;
  bool code_met = false;
  while (*at != '\0') {
    if (delimiter != '\0' && *at == delimiter) {
      code_met = true;
      send_run(run, static_cast<size_t>(at - run));
      ++at;
      if (*at == '\0') return;
      const char* stop = at;
      const uint16_t colour = kx_parse_colour(at, &stop);
      kx_set_colour(static_cast<int16_t>(colour & 0xFF));
      at = stop;
      if (*at == '\0') return;
      ++at;  // the closing delimiter
      if (*at == '\0') return;
      run = at;
    } else if (attribute_code != '\0' && *at == attribute_code) {
      code_met = true;
      send_run(run, static_cast<size_t>(at - run));
      ++at;
      if (*at == '\0') return;
      const uint8_t attribute = static_cast<uint8_t>(*at);
      kx_set_colour(attribute == 0xFF ? kUnchangedColour : attribute);
      ++at;
      if (*at == '\0') return;
      run = at;
    } else {
      ++at;
    }
  }
  if (!code_met) {
    kx_write_text(text);
  } else {
    send_run(run, static_cast<size_t>(at - run));
  }
}

}  // namespace

void kx_print_formatted(const char* format, ...) {
  const kestrix::PublicOperation operation;
  kestrix::ensure_session();
  KX_ASSERT("term", format != nullptr);
  if (format_buffer == nullptr) {
    format_buffer = new (std::nothrow) char[kFormatBufferSize]();
    if (format_buffer == nullptr) {
      kx_control.last_error = KX_ERR_NO_MEMORY;
      return;
    }
  }
  char nested_buffer[kFormatBufferSize];
  char* const text = calls_running > 0 ? nested_buffer : format_buffer;
  CallInProgress in_progress;

  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(text, kFormatBufferSize, format, arguments);
  va_end(arguments);
  if (length < 0) text[0] = '\0';  // a conversion the run time refused: print nothing

  const char delimiter = kx_control.colour_delimiter_char;
  const char attribute_code = kx_control.attribute_code_char;
  if (delimiter == '\0' && attribute_code == '\0') {
    kx_write_text(text);
    return;
  }
  send_with_codes(text, delimiter, attribute_code);
}
