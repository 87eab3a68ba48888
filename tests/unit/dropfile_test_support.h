// What the drop-file, EXITINFO.BBS and write-back tests share: a fixture
// that runs each test in a temporary directory (entered through the files
// service and left again), with a fake clock and environment, and the
// library reset before and after (harness::HeldStart with no start); and
// ways to copy a sample drop file in and read one with a reader.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door/base/library_state.h"
#include "door/session/dropfile.h"
#include "files_test_support.h"
#include "host/fake/fake_host.h"
#include "host/files.h"
#include "host/host.h"
#include "host/stream.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

namespace dropfile_test {

inline std::string sample_path(const std::string& relative) {
  return std::string(KESTRIX_TEST_DATA) + "/dropfiles/" + relative;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The lines of a text, line feeds kept; a CR before a line feed is dropped
// as the readers never see it.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    line += c;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

class DropFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The readers run on their own, with no session: the library as a
    // fresh process has it (harness::HeldStart with no start).
    kx_control.dropfile_kind = kestrix::kDropNone;
    kestrix::doorsys_dte_mode = 0;
    kestrix::chain_cosysop = kestrix::chain_sysop = 0;
    ASSERT_TRUE(kestrix::allocate_saved_lines());
    char here[256] = {};
    ASSERT_EQ(host::files().current_directory(0, here, sizeof here), host::kDosOk);
    saved_directory_ = std::string("\\") + here;
    ASSERT_EQ(host::files().change_directory(dir.root().c_str()), host::kDosOk);
  }
  void TearDown() override {
    host::files().change_directory(saved_directory_.c_str());
  }

  // Copies a sample into the temporary directory under `name`.
  void copy_sample(const std::string& sample, const std::string& name) const {
    dir.write(name, read_file(sample_path(sample)));
  }
  const char* slot(int k) const { return kestrix::saved_lines[k]; }

  files_test::TempDir dir;  // goes after the library is forgotten
  harness::HeldStart library{harness::Start::kNone};
  host::fake::FakeHost& fake = library.fake;

 private:
  std::string saved_directory_;
};

// Runs `reader` over `path` opened in text mode, as the drop-file step does.
inline bool read_with(bool (*reader)(host::Stream&), const std::string& path) {
  host::Stream file;
  if (file.open(path.c_str(), host::StreamOpen::kRead, host::StreamMode::kText) != host::kDosOk) return false;
  return reader(file);
}

}  // namespace dropfile_test
