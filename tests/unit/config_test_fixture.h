// A fixture for the configuration reader, the colour parser and the log:
// the library held before start-up as a configuration reader finds it
// (harness::HeldStart: its fake host's clock gives the day of the week and
// the log's time stamps), and a temporary directory entered through the
// files service and left again afterwards.
//
// Nothing under test starts a real session; the reader's own call back to
// session start still runs its second phase.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "door/base/defaults.h"
#include "door/base/library_state.h"
#include "door/session/config_internal.h"
#include "files_test_support.h"
#include "host/fake/fake_host.h"
#include "host/files.h"
#include "host/host.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

namespace config_test {

// The current drive and directory as a DOS path ("C:\tmp\x").
inline std::string current_dos_directory() {
  host::Files& files = host::files();
  char directory[512];
  if (files.current_directory(0, directory, sizeof directory) != host::kDosOk) return {};
  return std::string(1, static_cast<char>('A' + files.current_drive())) + ":\\" + directory;
}

// A host path under "/" as a path on drive C:, which is "/" unless mapped.
inline std::string dos_path_of(const std::string& host_path) {
  std::string dos = "C:" + host_path;
  for (char& c : dos)
    if (c == '/') c = '\\';
  return dos;
}

class LibraryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    no_drop_file();
    // Wednesday 13 March 2024, 10:00.
    fake.clock.set_local({2024, 3, 13, 10, 0, 0, 0});
    ASSERT_FALSE(temp.root().empty());
    before_ = current_dos_directory();
    ASSERT_EQ(host::files().change_directory(temp.root().c_str()), host::kDosOk);
  }

  void TearDown() override {
    kestrix::custom_file().close();
    host::files().change_directory(before_.c_str());
  }

  // The library held before start-up again, with nothing of the last case
  // left; for tables of cases that each need a clean start.
  void fresh_state() {
    held.restart();
    no_drop_file();
  }

  std::string write(const std::string& name, const std::string& bytes) {
    temp.write(name, bytes);
    return temp.path(name);
  }

  // The second phase a test's reader calls back reads no drop file.
  static void no_drop_file() { kx_control.inhibit_flags = KX_INHIBIT_DROP_FILE; }

  files_test::TempDir temp;  // goes after the library is forgotten
  harness::HeldStart held;
  host::fake::FakeHost& fake = held.fake;

 private:
  std::string before_;
};

// Reads configuration text as the reader does, without the call back to
// session start and the deferred values: what the file alone sets.
class ConfigFixture : public LibraryFixture {
 protected:
  void read_file_only(const std::string& text) {
    write("door.cfg", text);
    kestrix::reset_config_state();
    kestrix::config_reading = 1;
    kestrix::read_config_file("door.cfg");
    kestrix::config_reading = 0;
  }
  // The whole reader, call back and deferred values included.
  void read_config(const std::string& text) {
    write("door.cfg", text);
    kx_control.config_file_name = "door.cfg";
    kx_read_config();
  }
};

}  // namespace config_test
