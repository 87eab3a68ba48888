// Fuzz target: the local terminal emulator and the display-file reader.
//
// The input is a display file. It is shown with kx_show_file from a
// temporary file (SAUCE search, pieces, line ends, the emulator), with the
// Ctrl-A/F/K codes acted on or not, AVATAR on or off and the file a RIP
// file or not as the first byte says; then the same bytes go straight
// through kx_write_emulated in two calls split where the second byte says,
// so sequences and commands cut across calls are exercised too, once with
// the emulator's stretches and once byte by byte, and once more kept for an
// unseen screen and drawn when the page is read, which must all leave the
// same screen. Afterwards the screen's limits must hold: cursor inside the
// window, window unchanged.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "door/base/defaults.h"
#include "door/base/library_state.h"
#include "door/scrn/scrn.h"
#include "door/term/emulator.h"
#include "door/term/emulator_internal.h"
#include "door/term/input_buffer.h"
#include "host/fake/fake_host.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

namespace {

// A temporary file name, made once; the extension is added per input.
const std::string& temp_base() {
  static const std::string base = [] {
    char pattern[] = "/tmp/kxemufuzz-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    std::remove(pattern);
    return std::string(pattern);
  }();
  return base;
}

// Ctrl-A waits for Enter, which no one types here, and Ctrl-K X ends the
// session; with the codes acted on, inputs that hold them are left out. The
// X may come from far after the Ctrl-K: the calls below end the text at a
// NUL, so a Ctrl-K that ends one call takes the next call's first byte.
bool waits_or_ends(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 1) return true;
    if (data[i] == 11 && std::memchr(data + i + 1, 'X', size - i - 1) != nullptr) return true;
  }
  return false;
}

// The caller's terminal and the display-file settings of a quiet local
// session, with no page prompts to wait on.
void choose_options(uint8_t options) {
  kx_control.caller_avatar = options & 1;
  kx_control.send_files_raw = (options & 2) ? 0 : 1;
  kx_control.more_prompts_on = 0;
}

void check_screen() {
  if (phys_winleft != 0 || phys_wintop != 0 || phys_winright != 79 || phys_winbottom != 24)
    std::abort();
  if (phys_column > 79 || phys_row > 24) std::abort();
}

// What a run of the emulator leaves on the local screen.
struct Screen {
  std::array<uint8_t, 4000> page;
  uint8_t column, row, attribute;
  int16_t current_attribute;
  uint8_t hardware_row, hardware_column;
  bool operator==(const Screen&) const = default;
};

Screen take_screen(host::fake::FakeHost& fake) {
  Screen screen{};
  std::memcpy(screen.page.data(), phys_buffer, screen.page.size());
  screen.column = phys_column;
  screen.row = phys_row;
  screen.attribute = phys_attribute;
  screen.current_attribute = kx_control.current_attribute;
  const host::CursorState hardware = fake.video.get_cursor(phys_page);
  screen.hardware_row = hardware.row;
  screen.hardware_column = hardware.column;
  return screen;
}

void put_screen(host::fake::FakeHost& fake, const Screen& screen) {
  std::memcpy(phys_buffer, screen.page.data(), screen.page.size());
  phys_column = screen.column;
  phys_row = screen.row;
  phys_attribute = screen.attribute;
  kx_control.current_attribute = screen.current_attribute;
  fake.video.set_cursor_position(phys_page, screen.hardware_row, screen.hardware_column);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  harness::LocalSession session(nullptr, harness::Quiet::kYes);
  host::fake::FakeHost& fake = session.fake;
  const uint8_t options = data[0];
  const size_t split = data[1] % (size - 1);
  data += 2;
  size -= 2;
  choose_options(options);

  if ((options & 2) && waits_or_ends(data, size)) return 0;

  // A name with an extension is opened as it stands; .RIP shows the RIP
  // window.
  const std::string name = temp_base() + ((options & 4) ? ".RIP" : ".ANS");
  if (FILE* file = std::fopen(name.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    kx_show_file(name.c_str());
    std::remove(name.c_str());
  }
  check_screen();

  // The same two calls with the emulator's stretches and byte by byte, from
  // the same screen: both must leave the same screen.
  const std::string text(reinterpret_cast<const char*>(data), size);  // up to its first NUL
  const std::string first = text.substr(0, split < text.size() ? split : text.size());
  const Screen before = take_screen(fake);  // up to date: kx_show_file caught up
  Screen after[2];
  for (const bool fast : {true, false}) {
    put_screen(fake, before);
    kestrix::emulator::fast_paths = fast;
    kestrix::emulator_reset();
    kx_write_emulated(first.c_str(), 0);
    kx_write_emulated(text.c_str() + first.size(), 0);
    check_screen();
    after[fast ? 0 : 1] = take_screen(fake);
  }
  kestrix::emulator::fast_paths = true;
  if (!(after[0] == after[1])) std::abort();

  // Kept while nobody sees the screen, a look between the pieces when the
  // third byte's place says so, drawn when the page is read.
  put_screen(fake, before);
  fake.console.seen = false;
  kestrix::emulator_reset();
  const char* second = text.c_str() + first.size();
  kestrix::write_emulated_bytes(first.c_str(), std::strlen(first.c_str()), false);
  if (options & 8) fake.video.shown_page();
  kestrix::write_emulated_bytes(second, std::strlen(second), false);
  fake.video.shown_page();
  fake.console.seen = true;
  check_screen();
  if (!(take_screen(fake) == after[0])) std::abort();
  return 0;
}
