// The unseen screen: output kept for a local screen that nobody sees, and
// drawn only when someone reads it.
//
// Principles of operation. A door without a terminal draws its display
// files on a page that no one may ever read, or that an attached console
// reads a page at a time. So while the console says the screen is unseen,
// the terminal emulator keeps what it would draw, and draws it all at
// once, exactly as it would have drawn it piece by piece, when the screen
// is next read or drawn on, through the one catch-up (catch_up_screen(),
// door/scrn/scrn.h): the screen's own operations call it first, the video
// service's readers (an attaching console's first page, the page dump)
// reach it through set_catch_up, and the emulator calls it before it reads
// its own state. Nothing else reads the screen: an application has no way
// to it but those operations, so a session that nobody looks at never
// draws what it only keeps.
//
// What is kept: the emulator's input that is drawn without forwarding
// while files are sent raw, which is what display files and
// kx_write_emulated send to the screen. Drawing it touches nothing but the
// screen, the emulator's state and current_attribute, and its beeps are
// beeps nobody heard. current_attribute is public memory the application
// may read at any time, so the kept output is read ahead as it is kept
// (kept_reader.h) and current_attribute set at once to what drawing would
// leave; the drawing later leaves it as it finds it. Output forwarded to
// the caller through the parser, or read with the information codes on,
// is drawn at once: what reaches the caller or the kernel depends on the
// parser's state. Plain writes (phys_write_string and the output above
// it: prompts, the status line) are short and are not kept; as readers of
// the screen they catch it up before they draw. A display's restart of the
// emulator is kept as a mark between pieces, so one file after another
// runs behind as well.
//
// From the last full clear: what came before a clear of the whole window
// cannot change the screen any more except through the state the clear
// leaves alone, which the read ahead gives; so the kept output starts at
// the last clear, and its drawing starts by setting that state and
// clearing the window. A saved cursor there comes from a prefix kept with
// the clear (the bytes from an earlier clear to the ESC [ s, drawn first),
// and where the read ahead cannot tell it the output is drawn up to the
// clear instead: the screen is always what eager drawing leaves, byte for
// byte.
//
// Bounded: at most kKeptLimit bytes and kMostRestarts restarts are kept,
// and a saved cursor's prefix of at most as many. A piece that would pass the byte limit has the oldest
// kept output drawn first, a quarter of the limit at least; one that would
// pass the restarts has it all drawn; one larger than the limit is drawn
// at once. So output without clears is drawn on the way, a quarter of the
// limit at a time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "door/base/upward.h"
#include "door/scrn/scrn.h"
#include "door/term/emulator.h"
#include "door/term/emulator_internal.h"
#include "door/term/kept_reader.h"
#include "host/console.h"
#include "host/host.h"
#include "host/video.h"
#include "kestrix/control.h"

namespace kestrix::emulator {
namespace {

constexpr size_t kLeastDrawnForRoom = kKeptLimit / 4;
constexpr size_t kMostRestarts = 1024;
// Kept memory past this is given back once everything is drawn.
constexpr size_t kMemoryKeptWhenDrawn = 16 << 10;

struct Backlog {
  // The kept text; a restart is a NUL at the offset in `restarts`, which
  // ends the piece before it as the emulator wants its text ended.
  std::vector<char> bytes;
  std::vector<size_t> restarts;
  uint8_t send_files_raw;  // as it was while the bytes were kept
  // The output before `bytes` ended with a full clear and is forgotten;
  // this is what it left. When the saved cursor there is the one an
  // ESC [ s after an earlier clear set, the bytes from that clear up to it
  // are kept too, to be drawn from `prefix_start` for it.
  bool cleared;
  Carried at_clear;
  bool saved_from_prefix;
  std::vector<char> prefix;
  Carried prefix_start;
  KeptReader reader;  // at the end of `bytes`
};

Backlog backlog;

bool screen_unseen() { return phys_buffer != nullptr && !host::console().screen_seen(); }

bool emulator_in_text() { return state.tokenizer.pending() == host::AnsiAvatarTokenizer::State::kText; }

Carried carried_now() {
  return {phys_attribute, state.insert_mode, state.clear_attribute, state.saved_column, state.saved_row};
}

// Keeping starts only where the read ahead can start: in plain text.
bool start_keeping() {
  if (!emulator_in_text()) return false;
  backlog.send_files_raw = kx_control.send_files_raw;
  backlog.cleared = false;
  backlog.reader.start(carried_now());
  return true;
}

// What the forgotten output left, as drawing it would have left it.
void draw_clear(const Carried& carried) {
  phys_set_attribute(carried.attribute);
  phys_clear_window();
  state.tokenizer = {};
  state.insert_mode = carried.insert_mode;
  state.clear_attribute = carried.clear_attribute;
  state.saved_column = carried.saved_column;
  state.saved_row = carried.saved_row;
}

// Draws the kept text from `from` up to `to`, where a NUL stands.
void draw_piece(size_t from, size_t to) { emulate(backlog.bytes.data() + from, to - from, false); }

// The forgotten output's end: its saved cursor drawn from the prefix when
// it comes from there, then the clear.
void draw_forgotten() {
  if (backlog.saved_from_prefix) {
    draw_clear(backlog.prefix_start);
    std::vector<char>& prefix = backlog.prefix;
    const size_t length = prefix.size();
    prefix.push_back('\0');
    emulate(prefix.data(), length, false);
    backlog.at_clear.saved_column = state.saved_column;
    backlog.at_clear.saved_row = state.saved_row;
    std::vector<char>().swap(prefix);
    backlog.saved_from_prefix = false;
  }
  draw_clear(backlog.at_clear);
  backlog.cleared = false;
}

void release_memory_when_drawn() {
  if (!backlog.bytes.empty() || backlog.bytes.capacity() <= kMemoryKeptWhenDrawn) return;
  std::vector<char>().swap(backlog.bytes);
}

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
  // current_attribute already shows what this output leaves, and may have
  // been set since.
  const int16_t current_attribute = kx_control.current_attribute;
  size_t restarts_drawn = 0;
  {
    const scrn::BeepsMuted muted;  // a beep now would be a beep too late
    if (backlog.cleared) draw_forgotten();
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
  kx_control.current_attribute = current_attribute;
  kx_control.send_files_raw = send_files_raw;
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
  restarts.erase(restarts.begin(), restarts.begin() + static_cast<ptrdiff_t>(restarts_drawn));
  for (size_t& restart : restarts) restart -= cut;
  screen_behind = !bytes.empty();
  backlog.reader.drew(cut, carried_now());
  // All drawn: the read ahead starts again from the real state.
  if (!screen_behind && emulator_in_text()) backlog.reader.start(carried_now());
  release_memory_when_drawn();
}

// Room for `length` more bytes within the limit. The memory is reserved
// once, for the limit and the NUL drawing puts after it; only the part
// used is ever touched.
void make_room(size_t length) {
  const size_t kept = backlog.bytes.size();
  if (screen_behind && kept + length > kKeptLimit) {
    draw_front(std::min(kept, std::max(kept + length - kKeptLimit, kLeastDrawnForRoom)));
  }
  if (backlog.bytes.capacity() < kKeptLimit + 1) backlog.bytes.reserve(kKeptLimit + 1);
}

// Forgets the kept output before the clear that `found` names, or draws
// it where the saved cursor there is lost to the read ahead.
void forget_before_clear(const KeptReader::Found& found) {
  std::vector<char>& bytes = backlog.bytes;
  const size_t cut = found.after_clear;
  switch (found.saved.kind) {
    case SavedCursor::Kind::kLost:
      draw_front(cut);
      return;
    case SavedCursor::Kind::kKnown:
      backlog.saved_from_prefix = false;
      std::vector<char>().swap(backlog.prefix);
      break;
    case SavedCursor::Kind::kHeld:
      break;  // the prefix held for the clear before stays
    case SavedCursor::Kind::kPrefix:
      backlog.prefix.assign(bytes.begin() + static_cast<ptrdiff_t>(found.saved.from),
                            bytes.begin() + static_cast<ptrdiff_t>(found.saved.to));
      backlog.prefix_start = found.saved.start;
      backlog.saved_from_prefix = true;
      break;
  }
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
  backlog.restarts.clear();  // all before the piece that holds the clear
  backlog.cleared = true;
  backlog.at_clear = found.at_clear;
  backlog.reader.forgot(cut);
}

}  // namespace

bool keep_for_unseen_screen(const char* text, size_t length) {
  if (kx_control.send_files_raw == 0 || !screen_unseen()) return false;
  if (screen_behind && backlog.send_files_raw != kx_control.send_files_raw) draw_kept_output();
  if (length > kKeptLimit) {
    draw_kept_output();
    return false;
  }
  if (!screen_behind && !start_keeping()) return false;
  make_room(length);
  std::vector<char>& bytes = backlog.bytes;
  const size_t at = bytes.size();
  bytes.insert(bytes.end(), text, text + length);
  screen_behind = true;
  const KeptReader::Found found = backlog.reader.read(reinterpret_cast<const uint8_t*>(text), length, at);
  if (found.clear) forget_before_clear(found);
  if (found.attribute_set) kx_control.current_attribute = backlog.reader.now().attribute;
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
  make_room(1);
  backlog.restarts.push_back(backlog.bytes.size());
  backlog.bytes.push_back('\0');
  backlog.reader.restart();
}

size_t kept_output_size() { return backlog.bytes.size(); }

}  // namespace kestrix::emulator

void kestrix::draw_kept_output() {
  if (screen_behind) emulator::draw_front(emulator::backlog.bytes.size());
}

void kestrix::discard_kept_output() {
  screen_behind = false;
  emulator::backlog.bytes.clear();
  emulator::backlog.restarts.clear();
  emulator::backlog.cleared = false;
  emulator::backlog.saved_from_prefix = false;
  std::vector<char>().swap(emulator::backlog.prefix);
  emulator::release_memory_when_drawn();
}
