/*
 * Builds large ANSI files for benchmarks by repeating three pieces of art from the test data until
 * a wanted size is reached. Each file is written on first request into a temporary directory of
 * this process, and later calls return the remembered path and size. A size of 0 tells the caller
 * that no art could be read. The remembered state is in function-local statics, and the directory
 * goes when they are destroyed at exit.
 */
#include "bench/megabyte_art.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

namespace bench_art {
namespace {

// Two steps up from this source file's compiled-in path is the project root, so the art is looked
// for in the source tree.
const std::filesystem::path kArt =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "data" / "art";

// A file that cannot be read gives an empty string, not an error.
std::string art_without_sauce(const char* relative) {
  std::ifstream in(kArt / relative, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  std::string bytes = all.str();
  const size_t end = bytes.find("\x1aSAUCE00");
  if (end != std::string::npos) bytes.resize(end);
  // Drops one end-of-file byte still left at the end, with or without a SAUCE record after it.
  if (!bytes.empty() && bytes.back() == '\x1a') bytes.pop_back();
  return bytes;
}

// The benchmark process's own directory, removed when the process exits:
// nothing of it is shared with another run or another user.
class OwnDirectory {
 public:
  OwnDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrix-bench-art-XXXXXX").string();
    // mkdtemp fills in the X's in place; on failure path_ stays empty, which also keeps the
    // destructor from removing anything.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~OwnDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string art_pieces() {
  return art_without_sauce("enigma/luciano_blocktronics/MATRIX.ANS") + art_without_sauce("wwiv/gfiles/lpsearch.ans") +
         art_without_sauce("enigma/general/WELCOME1.ANS");
}

const OwnDirectory& own_directory() {
  static const OwnDirectory directory;
  return directory;
}

// Searches from the start after each cut, so a match formed by joining the two sides goes too. cut
// must not be empty, or the loop would not end.
std::string without(std::string text, const std::string& cut) {
  for (size_t at; (at = text.find(cut)) != std::string::npos;) text.erase(at, cut.size());
  return text;
}

}  // namespace

const std::string& art_file(size_t megabytes, bool clears, size_t* size) {
  // Map entries stay in place as others are added, so returned references remain valid. A failed
  // build is remembered as well, with an empty path and size 0.
  static std::map<std::pair<size_t, bool>, std::pair<std::string, size_t>> made;
  auto [entry, added] = made.try_emplace({megabytes, clears});
  if (added) {
    std::string pieces = art_pieces();
    if (!clears) pieces = without(without(pieces, "\x1b[2J"), "\x0c");
    // Whole sets of pieces are added, so the file may exceed the wanted size by less than one set.
    std::string content;
    while (!pieces.empty() && content.size() < (megabytes << 20)) content += pieces;
    if (!content.empty() && !own_directory().path().empty()) {
      const std::string path = own_directory().path() + "/ART" + std::to_string(megabytes) + (clears ? "C" : "N") + ".ANS";
      std::ofstream(path, std::ios::binary) << content;
      entry->second = {path, content.size()};
    }
  }
  *size = entry->second.second;
  return entry->second.first;
}

const std::string& megabyte_art_file(size_t* size, size_t* sent) {
  static size_t bytes = 0;
  static size_t bytes_sent = 0;
  static const std::string name = [] {
    const std::string pieces = art_pieces();
    std::string content;
    while (!pieces.empty() && content.size() < (1u << 20)) content += pieces;
    const std::string path = own_directory().path() + "/MEGABYTE.ANS";
    std::ofstream(path, std::ios::binary) << content;
    bytes = content.size();
    bytes_sent = bytes;
    // Counts one extra byte for each newline without a carriage return before it: "a\nb\r\n" has 5
    // bytes and counts as 6.
    for (size_t at = 0; (at = content.find('\n', at)) != std::string::npos; ++at) {
      if (at == 0 || content[at - 1] != '\r') ++bytes_sent;
    }
    return path;
  }();
  *size = bytes;
  if (sent != nullptr) *sent = bytes_sent;
  return name;
}

}  // namespace bench_art
