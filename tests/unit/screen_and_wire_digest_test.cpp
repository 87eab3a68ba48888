// The local screen and the caller's wire, pinned as digests over a corpus:
// the art files, the emulator scripts' bytes and a generated stream rich in
// escapes, AVATAR commands and codes. The emulator draws each input whole
// and in pieces cut at several widths (codes acted on and not); the
// translator writes each for both character sets, both terminal profiles,
// with and without ANSI, whole and in pieces. Any change to what either
// draws or sends moves a digest; a change that is meant must be checked on
// the full outputs, which KESTRIX_DIGEST_DUMP=dir writes, one file a case,
// for a diff against the tree before it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "door/term/emulator.h"
#include "emulator_script_bytes.h"
#include "emulator_test_fixture.h"
#include "host/output_translator.h"

namespace {

using emulator_test::EmulatorTest;
namespace fs = std::filesystem;

const fs::path kData = fs::path(KESTRIX_TEST_DATA);

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes of a script's PUSH lines, one input per case ("!" line).
std::vector<std::string> script_inputs(const fs::path& path) {
  std::vector<std::string> inputs;
  std::istringstream lines(read_file(path));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("!", 0) == 0) inputs.emplace_back();
    if (line.rfind("PUSH", 0) != 0 || inputs.empty()) continue;
    std::istringstream rest(line.substr(4));
    EXPECT_TRUE(emulator_script::read_bytes(rest, &inputs.back())) << path << ": " << line;
  }
  return inputs;
}

// With the codes acted on, Ctrl-A waits for a key and Ctrl-K X ends the
// session: neither is wanted here.
std::string without_waits(std::string bytes) {
  std::replace(bytes.begin(), bytes.end(), '\x01', 'x');
  std::replace(bytes.begin(), bytes.end(), '\x0b', 'x');
  return bytes;
}

// Bytes drawn mostly from what starts or ends sequences and commands, so
// that every state meets every kind of byte. No NUL: the emulator's texts
// end there.
std::string generated_stream(size_t size) {
  static const char kAlphabet[] = "\x1b[;?0123456789mHJKABCDfsuhG=\x16\x19\x0c\x06\x08\x09\r\n!|\\aZ\xb0\xdb\x7f\x02\x03";
  std::mt19937 random(20270104);
  std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
  std::uniform_int_distribution<int> any(2, 255);
  std::string bytes;
  while (bytes.size() < size) {
    bytes += static_cast<char>(random() % 4 == 0 ? any(random) : static_cast<uint8_t>(kAlphabet[pick(random)]));
  }
  return bytes;
}

struct Input {
  std::string name;
  std::string bytes;
};

std::vector<Input> corpus() {
  std::vector<Input> inputs;
  std::vector<fs::path> art;
  for (const auto& entry : fs::recursive_directory_iterator(kData / "art")) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name != "SOURCES.md" && name[0] != '.') art.push_back(entry.path());
  }
  std::vector<fs::path> scripts;
  for (const auto& entry : fs::directory_iterator(kData / "emulator")) scripts.push_back(entry.path());
  std::sort(art.begin(), art.end());
  std::sort(scripts.begin(), scripts.end());
  for (const fs::path& file : art) inputs.push_back({file.filename().string(), read_file(file)});
  for (const fs::path& file : scripts) {
    const std::vector<std::string> cases = script_inputs(file);
    for (size_t i = 0; i < cases.size(); ++i) {
      inputs.push_back({file.stem().string() + "-" + std::to_string(i), cases[i]});
    }
  }
  for (int i = 0; i < 4; ++i) inputs.push_back({"generated-" + std::to_string(i), generated_stream(20000)});
  // The emulator's texts end at a NUL.
  for (Input& input : inputs) input.bytes.erase(std::remove(input.bytes.begin(), input.bytes.end(), '\0'), input.bytes.end());
  return inputs;
}

uint64_t fnv1a(const std::string& bytes, uint64_t hash = 14695981039346656037ull) {
  for (const char byte : bytes) hash = (hash ^ static_cast<uint8_t>(byte)) * 1099511628211ull;
  return hash;
}

// Every case's output, and one digest of them all in the order run.
class Record {
 public:
  void add(const std::string& name, const std::string& output) {
    digest_ = fnv1a(name, fnv1a(output, digest_));
    if (const char* dir = std::getenv("KESTRIX_DIGEST_DUMP")) {
      fs::create_directories(dir);
      std::ofstream(fs::path(dir) / name, std::ios::binary) << output;
    }
  }
  uint64_t digest() const { return digest_; }

 private:
  uint64_t digest_ = 14695981039346656037ull;
};

// The pieces a stream is cut into: whole, then cuts every `width` bytes.
constexpr size_t kPieceWidths[] = {0, 1, 7, 64};

constexpr size_t kLongestByteByByte = 4096;

std::vector<std::string> pieces(const std::string& bytes, size_t width) {
  if (width == 0) return {bytes};
  std::vector<std::string> out;
  for (size_t at = 0; at < bytes.size(); at += width) out.push_back(bytes.substr(at, width));
  return out;
}

class ScreenAndWireDigest : public EmulatorTest {};

TEST_F(ScreenAndWireDigest, LocalScreenIsUnchanged) {
  Record record;
  for (const Input& input : corpus()) {
    for (const uint8_t raw : {uint8_t{1}, uint8_t{0}}) {
      for (const size_t width : kPieceWidths) {
        // A call per byte costs a kernel step each: the short inputs only.
        if (width == 1 && input.bytes.size() > kLongestByteByByte) continue;
        phys_setup();
        kestrix::emulator_reset();
        kx_control.current_attribute = -1;
        kx_control.send_files_raw = raw;
        for (const std::string& piece : pieces(raw != 0 ? input.bytes : without_waits(input.bytes), width)) {
          kx_write_emulated(piece.c_str(), 0);
        }
        std::string screen(reinterpret_cast<const char*>(phys_buffer), 4000);
        screen += static_cast<char>(phys_column);
        screen += static_cast<char>(phys_row);
        screen += static_cast<char>(phys_attribute);
        screen += static_cast<char>(kx_control.current_attribute);
        record.add("screen-" + input.name + "-raw" + std::to_string(raw) + "-w" + std::to_string(width), screen);
      }
    }
  }
  EXPECT_EQ(record.digest(), 0x4365761221689e00ull) << std::hex << record.digest();
}

TEST_F(ScreenAndWireDigest, CallersWireIsUnchanged) {
  Record record;
  for (const Input& input : corpus()) {
    for (int form = 0; form < 8; ++form) {
      for (const size_t width : kPieceWidths) {
        host::OutputTranslator translator;
        translator.set_charset((form & 1) != 0 ? host::CallerCharset::kUtf8 : host::CallerCharset::kCp437);
        translator.set_profile((form & 2) != 0 ? host::TerminalProfile::kModern : host::TerminalProfile::kPc);
        translator.set_ansi((form & 4) != 0);
        std::string wire;
        for (const std::string& piece : pieces(input.bytes, width)) {
          translator.translate(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), &wire);
        }
        record.add("wire-" + input.name + "-form" + std::to_string(form) + "-w" + std::to_string(width), wire);
      }
    }
  }
  EXPECT_EQ(record.digest(), 0x5bd0e8e22ff85915ull) << std::hex << record.digest();
}

}  // namespace
