// What the kernel, status-line and chat tests share: the harness's local
// session (or another of its sessions), started by session start itself (defaults, kernel clocks, the
// screen with page 0 of the status line), hooks that record the kernel's
// texts and log events, a key feeder that keeps the BIOS queue topped up
// from a script, and readers of the local screen's cells.
//
// The library is forgotten after each test. A session that ends throws
// host::fake::ExitCalled from the fake process; ending_step_at catches it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "door/base/defaults.h"
#include "door/base/library_state.h"
#include "door/kernel/chat_internal.h"
#include "door/kernel/kernel.h"
#include "door/kernel/kernel_internal.h"
#include "door/kernel/status.h"
#include "door/scrn/scrn.h"
#include "door/term/input_buffer.h"
#include "host/fake/fake_host.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

namespace kernel_test {

// What a recording hook saw; static because hooks are plain functions.
struct Record {
  std::vector<std::string> texts;  // kernel_message_hook
  std::vector<int> events;         // log_event_hook
  std::vector<int64_t> event_ms;   // the fake clock at each event
  std::deque<uint16_t> script;     // keys the feeder pushes, in order
  bool typing = false;             // one key at a time, once the last is taken
  int64_t step_advance_ms = 0;     // the fake clock moves this much each step
  int steps = 0;                   // kernel steps begun
  void (*on_step)() = nullptr;     // extra work at the start of each step
  int closed_errorlevel = -1;      // what session end told the log
  bool hung_up = false;            // the hang-up window was up when it did
};
inline Record record;

// The host's clock, reached from a plain function.
inline host::fake::FakeClock* fake_clock = nullptr;
inline host::Keyboard* fake_keyboard = nullptr;

inline void record_text(const char* text) { record.texts.emplace_back(text); }
inline bool record_event(int index) {
  record.events.push_back(index);
  record.event_ms.push_back(fake_clock->now_ms());
  return true;
}

inline void feed_step() {
  ++record.steps;
  if (record.step_advance_ms) fake_clock->advance_ms(record.step_advance_ms);
  uint16_t waiting = 0;
  while (!record.script.empty() && !fake_keyboard->full()) {
    if (record.typing && (fake_keyboard->key_waiting(&waiting) || !kestrix::input_buffer_empty())) {
      break;
    }
    fake_keyboard->push(record.script.front());
    record.script.pop_front();
  }
  if (record.on_step) record.on_step();
}

// In the log's place at session end: the hang-up window is on the screen
// between opening and closing the log, so it tells whether the line was
// dropped.
inline void record_close(uint8_t errorlevel) {
  record.closed_errorlevel = errorlevel;
  const uint8_t* row = phys_buffer + 11 * 160;  // row 12
  std::string shown;
  for (int column = 0; column < 80; ++column) shown += static_cast<char>(row[column * 2]);
  record.hung_up = shown.find("Terminating Call") != std::string::npos;
}

// Character keys as the BIOS gives them (scan code left 0: the kernel
// looks only at the character of a key no function claims).
inline std::deque<uint16_t> keys_of(const std::string& text) {
  std::deque<uint16_t> keys;
  for (unsigned char ch : text) keys.push_back(ch);
  return keys;
}

constexpr uint16_t kAltC = 0x2E00;
constexpr uint16_t kEscape = 0x011B;
constexpr uint16_t kEnter = 0x1C0D;

class KernelTest : public ::testing::Test {
 protected:
  KernelTest() : KernelTest(std::make_unique<harness::LocalSession>()) {}
  // A fixture on another of the harness's sessions (a remote one).
  explicit KernelTest(std::unique_ptr<harness::Session> started)
      : session_(std::move(started)), fake(session_->fake) {}

  void SetUp() override {
    // A table of cases sets up again for each: a fresh start then.
    if (set_up_before_) session_->restart();
    set_up_before_ = true;
    record = Record{};
    fake_clock = &fake.clock;
    fake_keyboard = &fake.keyboard;
    kestrix::log_event_hook = record_event;
    kx_control.kernel_message_hook = record_text;
    kx_control.kernel_step_hook = feed_step;
    kx_control.wipe_local_at_end = 0;  // an ended session leaves its screen to be read
    start_ = fake.clock.seconds();
  }

  void TearDown() override {
    record = Record{};
    fake_clock = nullptr;
    fake_keyboard = nullptr;
  }

  // Runs one step at `seconds` after the start.
  void step_at(int64_t seconds) {
    fake.clock.set_ms((start_ + seconds) * 1000);
    kx_poll();
  }

  // Runs a step that should end the session: the process's exit code, or
  // -1 when the session went on.
  int ending_step_at(int64_t seconds) {
    kestrix::log_close_hook = record_close;
    try {
      step_at(seconds);
    } catch (const host::fake::ExitCalled& exit) {
      return exit.code;
    }
    return -1;
  }

  // The input buffer's entries, emptying it: (key, source) pairs.
  static std::vector<std::pair<int, int>> take_input() {
    std::vector<std::pair<int, int>> entries;
    uint8_t key = 0, source = 0;
    while (kestrix::input_buffer_take(&key, &source)) entries.emplace_back(key, source);
    return entries;
  }

  // Absolute, 1-based cells of the colour page the screen draws on.
  uint8_t glyph(int column, int row) {
    return fake.video.memory(0xB800)[(row - 1) * 160 + (column - 1) * 2];
  }
  uint8_t attribute(int column, int row) {
    return fake.video.memory(0xB800)[(row - 1) * 160 + (column - 1) * 2 + 1];
  }
  std::string text(int row, int first = 1, int last = 80) {
    std::string out;
    for (int column = first; column <= last; ++column) out += static_cast<char>(glyph(column, row));
    return out;
  }

  // The session start of a local session (unless a fixture gave another),
  // run for each test and forgotten after it.
  std::unique_ptr<harness::Session> session_;
  host::fake::FakeHost& fake;
  int64_t start_ = 0;

 private:
  bool set_up_before_ = false;
};

}  // namespace kernel_test
