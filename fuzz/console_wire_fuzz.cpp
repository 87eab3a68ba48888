// Fuzz target: the console's wire as either end reads it. The input is the
// byte stream a connection delivers, cut into reads at the positions its
// first byte picks; every whole frame goes through the decoder of its
// kind, as the door (hello, keys, a program's outcome) and the attacher
// (listing, page, program) take them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/posix/console_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 64;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const size_t count = size - 1;
  host::FrameReader reader;
  host::ConsoleFrame type{};
  std::string payload;
  for (size_t at = 0; at < count; at += piece) {
    reader.feed(bytes + at, count - at < piece ? count - at : piece);
    while (reader.next(&type, &payload)) {
      host::ConsolePage page;
      std::string path;
      std::vector<std::string> arguments;
      switch (type) {
        case host::ConsoleFrame::kHello: (void)host::decode_hello(payload); break;
        case host::ConsoleFrame::kKeys: (void)host::decode_keys(payload); break;
        case host::ConsoleFrame::kShellDone: (void)host::decode_shell_outcome(payload); break;
        case host::ConsoleFrame::kListing: (void)host::decode_listing(payload); break;
        case host::ConsoleFrame::kPage: (void)host::decode_page(payload, &page); break;
        case host::ConsoleFrame::kRunShell: (void)host::decode_command(payload, &path, &arguments); break;
        default: break;
      }
      if (payload.size() > host::kMaxConsolePayload) __builtin_trap();
    }
    if (reader.broken()) break;
  }
  return 0;
}
