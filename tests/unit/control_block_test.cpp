// The control block and the library variables at process start, and the
// saved-line slots that session start allocates.
#include <gtest/gtest.h>

#include <cstring>

#include "door/base/library_state.h"
#include "kestrix/kestrix.h"

namespace {

using namespace kestrix;

// Taken during static initialisation, before any test can touch the state.
struct ProcessStartSnapshot {
  bool control_block_zero = true;
  uint8_t session_started, config_reading, config_recall, exit_hook_pending;
  uint8_t closing_from_exit_hook, exit_reason, port_override, sysop_shell_active;
  uint32_t locked_rate;
  int32_t node_from_config;
  bool hooks_null, strings_empty, saved_lines_null;

  // Copies the library's variables before main. Initialisers in different source files have no
  // fixed order between them, so the copy is meaningful only for variables that get their values
  // at compile time or start as zero.
  ProcessStartSnapshot() {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&kx_control);
    for (size_t i = 0; i < sizeof kx_control; ++i) control_block_zero &= bytes[i] == 0;
    // The qualifier is needed: the members have the same names as the library's variables, and a
    // bare name here would mean the member itself.
    session_started = kestrix::session_started;
    config_reading = kestrix::config_reading;
    config_recall = kestrix::config_recall;
    exit_hook_pending = kestrix::exit_hook_pending;
    closing_from_exit_hook = kestrix::closing_from_exit_hook;
    exit_reason = kestrix::exit_reason;
    port_override = kestrix::port_override;
    sysop_shell_active = kestrix::sysop_shell_active;
    locked_rate = kestrix::locked_rate;
    node_from_config = kestrix::node_from_config;
    hooks_null = log_event_hook == nullptr && log_close_hook == nullptr && personality_selector == nullptr;
    // Only the first byte of each buffer is looked at, which is enough for an empty string.
    strings_empty = start_dir[0] == 0 && door_dir[0] == 0 && found_drop_file[0] == 0 &&
                    found_drop_dir[0] == 0 && personality_name[0] == 0;
    saved_lines_null = saved_lines == nullptr;
  }
};
// Being at namespace scope, it is constructed before gtest runs a test, so changes made by tests
// cannot reach it.
const ProcessStartSnapshot at_start;

TEST(ProcessStart, ControlBlockIsAllZero) { EXPECT_TRUE(at_start.control_block_zero); }

// Four of these do not start at zero: exit_hook_pending, locked_rate, port_override and
// node_from_config. Clearing the variables as a block would therefore not restore the starting
// state.
TEST(ProcessStart, LibraryVariablesHoldTheirInitialValues) {
  static const struct {
    const char* name;
    long value, expected;
  } cases[] = {
      {"session_started", at_start.session_started, 0},
      {"config_reading", at_start.config_reading, 0},
      {"config_recall", at_start.config_recall, 0},
      {"exit_hook_pending", at_start.exit_hook_pending, 1},
      {"closing_from_exit_hook", at_start.closing_from_exit_hook, 0},
      {"exit_reason", at_start.exit_reason, 0},
      {"locked_rate", static_cast<long>(at_start.locked_rate), 1},
      {"port_override", at_start.port_override, 0xFF},
      {"node_from_config", at_start.node_from_config, -1},
      {"sysop_shell_active", at_start.sysop_shell_active, 0},
  };
  // The values are widened to long so that one table can hold the signed -1 and the unsigned bytes
  // alike.
  for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
  EXPECT_TRUE(at_start.hooks_null);
  EXPECT_TRUE(at_start.strings_empty);
  EXPECT_TRUE(at_start.saved_lines_null);
}

TEST(SavedLines, AllocatedEmptyKeptOnSecondCallAndReleased) {
  ASSERT_TRUE(allocate_saved_lines());
  for (size_t i = 0; i < kSavedLineCount; ++i) {
    for (size_t j = 0; j < kSavedLineSize; ++j) ASSERT_EQ(saved_lines[i][j], 0) << "slot " << i;
  }
  // A mark in one slot shows that the second allocation neither clears the lines nor replaces
  // them; the pointer comparison covers the block itself.
  std::strcpy(saved_lines[24], "kept\n");
  saved_line* before = saved_lines;
  ASSERT_TRUE(allocate_saved_lines());
  EXPECT_EQ(saved_lines, before);
  EXPECT_STREQ(saved_lines[24], "kept\n");
  // Releasing also resets the pointer to null, which is what makes a repeated release possible and
  // leaves later tests with no saved lines.
  release_saved_lines();
  EXPECT_EQ(saved_lines, nullptr);
  release_saved_lines();  // a second release is harmless
  EXPECT_EQ(saved_lines, nullptr);
}

}  // namespace
