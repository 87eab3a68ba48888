// The node directory: where the pocket BBS writes a caller's drop files,
// and what the door left there.
//
// By default it is made fresh under a temporary BBS root, in the place the
// preset's BBS keeps it (node1/, drop/node1/, e/1/temp/...), and removed
// with the root at the end; --dir names one that is kept. The contents of
// its files are taken before and after the door runs, so the report can say
// what the door changed, added and removed.
//
// Offers: NodeDirectory, FileContents, read_file, write_file
#pragma once

#include <map>
#include <string>

namespace kestrix_run {

// Files by name, and their bytes (a file past kMostBytes is kept cut short).
using FileContents = std::map<std::string, std::string>;
constexpr size_t kMostBytes = 1 << 20;

bool read_file(const std::string& path, std::string* bytes, size_t limit = kMostBytes);
bool write_file(const std::string& path, const std::string& bytes, std::string* error);

class NodeDirectory {
 public:
  NodeDirectory() = default;
  ~NodeDirectory();
  NodeDirectory(const NodeDirectory&) = delete;
  NodeDirectory& operator=(const NodeDirectory&) = delete;

  // `given` the directory named on the command line, else empty for a new
  // one at `relative` under a temporary root.
  bool make(const std::string& given, const std::string& relative, std::string* error);
  // The node directory's full path, without a closing '/'.
  const std::string& path() const { return path_; }
  bool temporary() const { return !root_.empty(); }
  void keep() { keep_ = true; }
  FileContents contents() const;

 private:
  std::string root_;  // the temporary root, removed at the end
  std::string path_;
  bool keep_ = false;
};

}  // namespace kestrix_run
