// What the caller and the sysop get from real display files and from the
// emulator's golden scripts, pinned as fingerprints: the bytes on the wire
// and the final local screen (cells, cursor, attribute) for each art file
// shown through each driver with the screen seen and unseen, and for each
// script's bytes written emulated to the caller (codes on and sent raw).
//
// The fingerprints were taken from the tree before the output was gathered
// into one bracket; any change to when or how bytes leave that alters a
// byte of either side shows here. A failure prints the case's new line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door/scrn/scrn.h"
#include "door/term/display.h"
#include "door/term/emulator.h"
#include "host/host.h"
#include "host/video.h"
#include "kestrix/kestrix.h"
#include "emulator_script_bytes.h"
#include "tests/harness/fake_session.h"

namespace {

namespace fs = std::filesystem;
const fs::path kData = fs::path(KESTRIX_TEST_DATA);

uint64_t fnv1a(const std::string& bytes) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (const unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3u;
  return hash;
}

// Read the way the console reads it, which draws what an unseen screen
// kept.
std::string screen_now() {
  host::video().shown_page();
  std::string screen(reinterpret_cast<const char*>(phys_buffer), 4000);
  screen += static_cast<char>(phys_column);
  screen += static_cast<char>(phys_row);
  screen += static_cast<char>(phys_attribute);
  return screen;
}

// Every PUSH line's bytes of a script, in order.
std::vector<std::string> pushes_of(const fs::path& script) {
  std::vector<std::string> pushes;
  std::ifstream file(script);
  for (std::string line; std::getline(file, line);) {
    if (line.rfind("PUSH", 0) != 0) continue;
    std::istringstream rest(line.substr(4));
    std::string bytes;
    EXPECT_TRUE(emulator_script::read_bytes(rest, &bytes)) << script << ": " << line;
    pushes.push_back(bytes);
  }
  return pushes;
}

std::vector<fs::path> files_in(const fs::path& directory, const std::string& extension) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name == "SOURCES.md" || name[0] == '.') continue;
    if (!extension.empty() && entry.path().extension() != extension) continue;
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct Fingerprint {
  const char* name;  // file, driver, and how it was sent
  uint64_t wire;
  uint64_t screen;
};

// Taken from the tree before the bracket; see the file's comment.
const Fingerprint kExpected[] = {
#include "output_unchanged_fingerprints.inc"
};

void check(const std::string& name, const std::string& wire, const std::string& screen) {
  const Fingerprint* expected = std::find_if(std::begin(kExpected), std::end(kExpected),
                                             [&](const Fingerprint& f) { return name == f.name; });
  char line[256];
  std::snprintf(line, sizeof line, "{\"%s\", 0x%016llxu, 0x%016llxu},", name.c_str(),
                static_cast<unsigned long long>(fnv1a(wire)), static_cast<unsigned long long>(fnv1a(screen)));
  ASSERT_NE(expected, std::end(kExpected)) << "no fingerprint for " << line;
  EXPECT_EQ(fnv1a(wire), expected->wire) << "the wire changed: " << line;
  EXPECT_EQ(fnv1a(screen), expected->screen) << "the screen changed: " << line;
}

void quiet_remote() {
  kx_control.status_line_on = 0;
  kx_control.inhibit_flags |= KX_INHIBIT_TIME_LIMIT;
}

class OutputUnchanged : public ::testing::TestWithParam<harness::Driver> {};

TEST_P(OutputUnchanged, ArtFilesSeenAndUnseen) {
  const std::vector<fs::path> art = files_in(kData / "art", "");
  ASSERT_EQ(art.size(), 12u);
  for (const bool seen : {true, false}) {
    for (const fs::path& file : art) {
      harness::RemoteSession session(GetParam(), quiet_remote);
      session.fake.console.seen = seen;
      kx_control.more_prompts_on = 0;
      phys_setup();
      kx_control.current_attribute = -1;
      ASSERT_EQ(kx_show_file(file.c_str()), 1) << file;
      const std::string wire = session.caller_got();
      const std::string name = fs::relative(file, kData).string() + " " + harness::driver_name(GetParam()) +
                               (seen ? " seen" : " unseen");
      check(name, wire, screen_now());
    }
  }
}

TEST_P(OutputUnchanged, EmulatorScriptsForwarded) {
  for (const fs::path& script : files_in(kData / "emulator", ".test")) {
    for (const uint8_t raw : {0, 1}) {
      harness::RemoteSession session(GetParam(), quiet_remote);
      kx_control.send_files_raw = raw;
      phys_setup();
      kestrix::emulator_reset();
      kx_control.current_attribute = -1;
      // With the codes on, a script's Ctrl-K codes may end the session;
      // what went before it is still pinned.
      std::string ended;
      try {
        for (const std::string& bytes : pushes_of(script)) kx_write_emulated(bytes.c_str(), 1);
      } catch (...) {
        ended = " ended";
      }
      const std::string wire = session.caller_got() + ended;
      const std::string name = script.filename().string() + " " + harness::driver_name(GetParam()) +
                               (raw ? " raw" : " codes");
      check(name, wire, screen_now());
    }
  }
}

// The forwarded bytes before a Ctrl-A reach the line before the pause
// waits for the caller's Enter: the caller must see the text it pauses on.
// The caller presses Enter only once the text has come; a pause that waits
// without it waits until the fake clock gives up.
TEST_P(OutputUnchanged, TextBeforeAPauseIsSentBeforeItWaits) {
  static harness::RemoteSession* current = nullptr;
  static bool pressed = false;
  static size_t before = 0;  // the session start's terminal probe
  harness::RemoteSession session(GetParam(), quiet_remote);
  current = &session;
  pressed = false;
  before = session.caller_got().size();
  session.idle.give_up_at_ms = session.fake.clock.now_ms() + 60000;
  kx_control.send_files_raw = 0;
  kx_control.kernel_step_hook = [] {
    if (pressed || kx_port_output_pending() != 0 || current->line.written.substr(before) != "Press Enter") return;
    pressed = true;
    current->line.feed("\r");
  };
  EXPECT_NO_THROW(kx_write_emulated("Press Enter\x01" "after", 1));
  kx_control.kernel_step_hook = nullptr;
  EXPECT_TRUE(pressed);
  EXPECT_EQ(session.caller_got().substr(before), "Press Enterafter");
}

INSTANTIATE_TEST_SUITE_P(BothDrivers, OutputUnchanged,
                         ::testing::Values(harness::Driver::kFossil, harness::Driver::kUart),
                         [](const auto& info) { return std::string(harness::driver_name(info.param)); });

}  // namespace
