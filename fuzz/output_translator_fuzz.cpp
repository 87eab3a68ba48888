// Fuzz target: the caller's output translator over arbitrary door bytes.
//
// The first byte chooses the character set, the terminal profile, whether
// the terminal takes ANSI and where the bytes are cut in two; the rest are
// the door's bytes. Each form is written into a buffer of exactly the room
// the translator asks for (size * kMaxExpansion), so that the sanitizers
// see any write past it; the bytes cut in two must give the same wire as in
// one piece (a sequence, an AVATAR command or a RIP line resumes wherever it
// was cut); and the wire is never shorter than the door's bytes and is
// those bytes when it is as long, which the caller's line counts on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/output_translator.h"

namespace {

std::vector<char> translate(host::OutputTranslator& translator, const uint8_t* bytes, size_t size) {
  std::vector<char> wire(size * host::OutputTranslator::kMaxExpansion);
  wire.resize(translator.translate(bytes, size, wire.data()));
  return wire;
}

host::OutputTranslator translator_for(uint8_t choice) {
  host::OutputTranslator translator;
  translator.set_charset((choice & 1) != 0 ? host::CallerCharset::kUtf8 : host::CallerCharset::kCp437);
  translator.set_profile((choice & 2) != 0 ? host::TerminalProfile::kModern : host::TerminalProfile::kPc);
  translator.set_ansi((choice & 4) != 0);
  return translator;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  const uint8_t* bytes = data + 1;
  const size_t length = size - 1;
  const size_t cut = length == 0 ? 0 : (choice >> 3) % (length + 1);

  host::OutputTranslator whole_translator = translator_for(choice);
  const std::vector<char> whole = translate(whole_translator, bytes, length);
  if (whole.size() < length) std::abort();
  if (whole.size() == length && length > 0 && std::memcmp(whole.data(), bytes, length) != 0) std::abort();

  host::OutputTranslator cut_translator = translator_for(choice);
  std::vector<char> pieces = translate(cut_translator, bytes, cut);
  const std::vector<char> rest = translate(cut_translator, bytes + cut, length - cut);
  pieces.insert(pieces.end(), rest.begin(), rest.end());
  if (pieces != whole) std::abort();
  return 0;
}
