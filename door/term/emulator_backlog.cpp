// The unseen screen: output kept for a local screen that nobody sees, and
// drawn when someone looks.
//
// A door without a terminal draws its display files on a page that no one
// may ever read, or that an attached console reads a page at a time; drawing it costs the
// door a third of its time to the caller. So while the console says the
// screen is unseen, the terminal emulator keeps what it would draw and
// draws it all at once, exactly as it would have drawn it piece by piece,
// when the screen is next read or drawn on: catch_up_screen()
// (door/base/upward.h) from the phys_* operations, from the output that
// reads the control block's current_attribute, and from the video
// service's readers (an attaching console's first page, the page dump),
// which the screen's set-up gives draw_kept_output(). At the latest the
// outermost public operation catches up as it returns, once it has handed
// the caller's output to the line: the caller gets a display without
// waiting for its drawing, and the application, which may read
// phys_buffer and the other variables directly, never finds them behind.
//
// What is kept: the emulator's input that is drawn without forwarding
// while files are sent raw, which is what display files and
// kx_write_emulated send to the screen. Drawing it touches nothing but the
// screen, the emulator's state and current_attribute, and its beeps are
// beeps nobody heard. Output forwarded to the caller through the parser,
// or read with the information codes on, is drawn at once: what reaches
// the caller or the kernel depends on the parser's state. Plain writes (phys_write_string
// and the output above it: prompts, the status line) are short and are
// not kept; as readers of the screen they catch it up before they draw.
// A display's restart of the emulator is kept as a mark between pieces, so
// one file after another runs behind as well.
//
// Bounded: at most kKeptLimit bytes and kMostRestarts restarts are kept. A
// piece that would pass the byte limit has the oldest kept output drawn
// first, a quarter of the limit at least (drawing it all would hold up the
// rest of a long display for the whole drawing); one that would pass the
// restarts has it all drawn; one larger than the limit is drawn at once.
// The limit holds a long display whole, so that none is drawn part way
// through: drawing on the way holds up the rest of the display as long as
// the drawing takes, about 3 ms a megabyte, which is also the longest a
// reader waits for its look (12 ms at the limit). The memory is reserved
// once, at the first kept piece, and only the part used is ever touched.
//
// Application code that runs inside an operation (the kernel step's hook,
// the sysop's key functions, the chat and shell hooks, the closing hook)
// has the screen caught up before it runs, for the same reason.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "door/base/upward.h"
#include "door/scrn/scrn.h"
#include "door/term/emulator.h"
#include "door/term/emulator_internal.h"
#include "host/console.h"
#include "host/host.h"
#include "host/video.h"
#include "kestrix/control.h"

namespace kestrix::emulator {
namespace {

constexpr size_t kLeastDrawnForRoom = kKeptLimit / 4;
constexpr size_t kMostRestarts = 1024;

struct Backlog {
  // The kept text; a restart is a NUL at the offset in `restarts`, which
  // ends the piece before it as the emulator wants its text ended.
  std::vector<char> bytes;
  std::vector<size_t> restarts;
  uint8_t send_files_raw;  // as it was while the bytes were kept
};

Backlog backlog;

bool screen_unseen() { return phys_buffer != nullptr && !host::console().screen_seen(); }

void start_keeping() {
  if (backlog.bytes.capacity() == 0) backlog.bytes.reserve(kKeptLimit + 1);
  backlog.send_files_raw = kx_control.send_files_raw;
  screen_behind = true;
}

// Draws the kept text from `from` up to `to`, where a NUL stands.
void draw_piece(size_t from, size_t to) { emulate(backlog.bytes.data() + from, to - from, false); }

// Draws the kept output before `cut` and forgets it; the rest stays kept
// and goes on from the emulator's state there, as drawing at any point
// between two bytes gives the same screen as drawing both at once.
void draw_front(size_t cut) {
  std::vector<char>& bytes = backlog.bytes;
  std::vector<size_t>& restarts = backlog.restarts;
  // The drawing below goes through the phys_* operations, which must find
  // the screen up to date rather than come back here.
  screen_behind = false;
  const uint8_t send_files_raw = kx_control.send_files_raw;
  kx_control.send_files_raw = backlog.send_files_raw;
  size_t restarts_drawn = 0;
  {
    const scrn::BeepsMuted muted;  // a beep now would be a beep too late
    size_t from = 0;
    for (; restarts_drawn < restarts.size() && restarts[restarts_drawn] < cut; ++restarts_drawn) {
      draw_piece(from, restarts[restarts_drawn]);
      state = initial_state();
      from = restarts[restarts_drawn] + 1;
    }
    // The emulator wants a NUL after its text: one stands at `cut` while
    // the last piece is drawn (past the end, there is room for it).
    bytes.push_back('\0');
    const char at_cut = bytes[cut];
    bytes[cut] = '\0';
    if (from < cut) draw_piece(from, cut);
    bytes[cut] = at_cut;
    bytes.pop_back();
  }
  kx_control.send_files_raw = send_files_raw;
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
  restarts.erase(restarts.begin(), restarts.begin() + static_cast<ptrdiff_t>(restarts_drawn));
  for (size_t& restart : restarts) restart -= cut;
  screen_behind = !bytes.empty();
}

}  // namespace

bool keep_for_unseen_screen(const char* text, size_t length) {
  if (kx_control.send_files_raw == 0 || !screen_unseen()) return false;
  if (screen_behind && backlog.send_files_raw != kx_control.send_files_raw) draw_kept_output();
  const size_t kept = backlog.bytes.size();
  if (screen_behind && kept + length > kKeptLimit) {
    draw_front(std::min(kept, std::max(kept + length - kKeptLimit, kLeastDrawnForRoom)));
  }
  if (length > kKeptLimit) {
    draw_kept_output();
    return false;
  }
  if (!screen_behind) start_keeping();
  backlog.bytes.insert(backlog.bytes.end(), text, text + length);
  // An attached console hears that the page changed; the page it sends
  // when one is due reads it through the catch-up.
  host::video().touched();
  return true;
}

void keep_restart() {
  if (backlog.restarts.size() >= kMostRestarts || backlog.bytes.size() >= kKeptLimit) {
    draw_kept_output();
    state = initial_state();
    return;
  }
  backlog.restarts.push_back(backlog.bytes.size());
  backlog.bytes.push_back('\0');
}

}  // namespace kestrix::emulator

void kestrix::draw_kept_output() {
  if (screen_behind) emulator::draw_front(emulator::backlog.bytes.size());
}

void kestrix::discard_kept_output() {
  screen_behind = false;
  emulator::backlog.bytes.clear();
  emulator::backlog.restarts.clear();
}
