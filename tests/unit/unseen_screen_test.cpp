// The unseen screen: output the door keeps while nobody sees the local
// screen, and draws when someone looks, must leave exactly what drawing at
// once leaves. Each case runs twice on a fresh local session, once with
// the console seen (drawn at once) and once unseen (kept), through the same
// steps; every look in between and the end must find the same page,
// cursor, attribute, window and emulator state both ways.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door/base/upward.h"
#include "door/scrn/scrn.h"
#include "door/term/emulator.h"
#include "door/term/emulator_internal.h"
#include "host/fake/fake_host.h"
#include "kestrix/control.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

namespace {

namespace fs = std::filesystem;

// What a reader of the local screen can find.
struct Seen {
  std::array<uint8_t, 4000> page;
  std::array<uint8_t, sizeof(phys_text_info)> info;  // window, attribute, cursor
  uint8_t scrolling, tracking;
  uint8_t cursor_row, cursor_column, cursor_start_line;
  int16_t current_attribute;
  // The emulator's state as later output depends on it.
  host::AnsiAvatarTokenizer::State pending;
  bool insert_mode;
  uint8_t clear_attribute, saved_column, saved_row;

  bool operator==(const Seen&) const = default;
};

// Looks through the video service first, as a console does, so that the
// door's catch-up is what brings the page up to date.
Seen look(host::fake::FakeHost& fake) {
  Seen seen{};
  std::memcpy(seen.page.data(), fake.video.shown_page(), seen.page.size());
  const host::CursorState cursor = fake.video.shown_cursor();
  phys_text_info info;
  phys_get_info(&info);
  std::memcpy(seen.info.data(), &info, sizeof info);
  seen.scrolling = phys_scrolling;
  seen.tracking = phys_tracking;
  seen.cursor_row = cursor.row;
  seen.cursor_column = cursor.column;
  seen.cursor_start_line = cursor.start_line;
  seen.current_attribute = kx_control.current_attribute;
  const auto& state = kestrix::emulator::state;
  seen.pending = state.tokenizer.pending();
  seen.insert_mode = state.insert_mode;
  seen.clear_attribute = state.clear_attribute;
  seen.saved_column = state.saved_column;
  seen.saved_row = state.saved_row;
  return seen;
}

// One step of a case.
enum class Step {
  kDraw,          // the text, drawn on the local screen only
  kRestart,       // a display file's restart of the emulator
  kLook,          // a look through the video service
  kStatusLine,    // the status line drawn (rows 24 and 25, window 1-23)
  kSaveRestore,   // state saved, text written over it, state restored
  kPlainWrite,    // phys_write_string of the text
  kColour,        // kx_set_colour, which reads the attribute output left
  kAttach,        // a console attaches: one look, then the screen is seen
  kPeek,          // current_attribute read as the application reads it
  kKeptAtMost,    // unseen, at most this many bytes (the text) are kept
};

struct Action {
  Step step;
  std::string text;
};

struct Run {
  std::vector<Seen> looks;
  std::vector<int16_t> peeks;
  bool was_behind = false;
};

Run run(const std::vector<Action>& actions, bool seen_at_start) {
  harness::LocalSession session(nullptr, harness::Quiet::kYes);
  host::fake::FakeHost& fake = session.fake;
  fake.console.seen = seen_at_start;
  Run result;
  const auto note_look = [&] { result.looks.push_back(look(fake)); };
  for (const Action& action : actions) {
    switch (action.step) {
      case Step::kDraw:
        kestrix::write_emulated_bytes(action.text.c_str(), action.text.size(), false);
        result.was_behind |= kestrix::screen_behind;
        break;
      case Step::kRestart:
        kestrix::emulator_reset();
        break;
      case Step::kLook:
        note_look();
        break;
      case Step::kStatusLine:
        kx_control.status_line_on = 1;
        kx_show_status_line(0);
        note_look();
        break;
      case Step::kSaveRestore:
        kx_save_screen_state();
        phys_move_cursor(70, 1);
        phys_write_string("[saved]");
        kx_restore_screen_state();
        note_look();
        break;
      case Step::kPlainWrite:
        phys_write_string(action.text.c_str());
        break;
      case Step::kColour:
        kx_set_colour(0x1E);
        note_look();
        break;
      case Step::kAttach:
        note_look();
        fake.console.seen = true;
        break;
      case Step::kPeek:
        result.peeks.push_back(kx_control.current_attribute);
        break;
      case Step::kKeptAtMost:
        if (!seen_at_start) {
          EXPECT_LE(kestrix::emulator::kept_output_size(), std::stoul(action.text)) << "kept before look "
                                                                                    << result.looks.size() + 1;
        }
        break;
    }
  }
  note_look();
  return result;
}

void expect_same_both_ways(const std::vector<Action>& actions, const std::string& name) {
  const Run eager = run(actions, true);
  const Run lazy = run(actions, false);
  EXPECT_FALSE(eager.was_behind) << name;
  EXPECT_TRUE(lazy.was_behind) << name << ": nothing was kept";
  EXPECT_EQ(eager.peeks, lazy.peeks) << name << ": current_attribute";
  ASSERT_EQ(eager.looks.size(), lazy.looks.size()) << name;
  for (size_t i = 0; i < eager.looks.size(); ++i) {
    EXPECT_TRUE(eager.looks[i] == lazy.looks[i]) << name << ", look " << i + 1 << " of " << eager.looks.size();
  }
}

Action draw(std::string text) { return {Step::kDraw, std::move(text)}; }
Action act(Step step) { return {step, {}}; }
Action kept_at_most(size_t bytes) { return {Step::kKeptAtMost, std::to_string(bytes)}; }

// Lines in colour with the cursor moved about: output a clear makes
// pointless to draw.
std::string busy_screen(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += "\x1b[" + std::to_string(31 + i % 7) + ";" + std::to_string(40 + i % 8) + "mline " + std::to_string(i);
    text += "\x1b[" + std::to_string(1 + i % 25) + ";" + std::to_string(1 + i % 70) + "H*\r\n";
  }
  return text;
}

TEST(UnseenScreen, TrickyStreamsLookTheSameKeptAndDrawnAtOnce) {
  const std::string esc = "\x1b";
  static const struct {
    const char* name;
    std::vector<Action> actions;
  } cases[] = {
      {"a sequence split across a look",
       {draw("Hello " + esc + "[1;3"), act(Step::kLook), draw("1mred" + esc), act(Step::kLook), draw("[2;5Hthere")}},
      {"AVATAR operands that look like controls",
       {draw("\x16\x01\x1b" "A\x19"), draw("\x0a\x05" "B\x16\x08\x0a"), act(Step::kLook), draw("\x0aX\x16\x01\x0dY")}},
      {"insert mode across pieces and line ends",
       {draw("abcdefgh\r\x16\x09"), draw("XY\r\n"), draw("Z"), act(Step::kLook), draw("\x16\x02" "W")}},
      {"scrolling past the window's last row",
       {draw(std::string(30, '\n') + "bottom" + esc + "[s"), act(Step::kStatusLine),
        draw(std::string(40, 'x') + "\r\n\r\n" + esc + "[u!")}},
      {"AVATAR scrolled and filled areas",
       {draw("row1\r\nrow2\r\nrow3\r\n\x16\x0a\x01\x01\x01\x03\x50"), draw("\x16\x0c\x1f\x02\x0a"),
        act(Step::kLook), draw("\x16\x0b\x02\x01\x01\x05\x50\x16\x0d\x4e*\x03\x04")}},
      {"the status line drawn in between",
       {draw(esc + "[2J" + esc + "[44mtop"), act(Step::kStatusLine), draw(esc + "[25;1Hlow\r\nlower")}},
      {"state saved and restored around kept output",
       {draw(esc + "[10;10H" + esc + "[32mgreen"), act(Step::kSaveRestore), draw(" more"), act(Step::kSaveRestore)}},
      {"a plain write after kept output",
       {draw(esc + "[5;5H" + esc + "[1;35mkept"), {Step::kPlainWrite, "plain\r\n"}, draw("again")}},
      {"a colour set after kept output",
       {draw(esc + "[33mkept"), act(Step::kColour), draw(esc + "[0mnext")}},
      {"a console attaching mid-file",
       {draw(esc + "[2J" + esc + "[12;30Hmiddle"), act(Step::kAttach), draw(" seen" + esc + "[1;1H")}},
      {"one display after another, the emulator restarted",
       {act(Step::kRestart), draw("first" + esc + "[1;3"), act(Step::kRestart), draw("1msecond\x16\x09"),
        act(Step::kRestart), draw("third")}},
      {"form feed, bell and bytes of every value",
       {draw("\x07\x0c" "after clear\x07\x08\x08" + std::string("\x00\x01\x7f\xff", 4)), draw("\x1b\x1b[")}},
  };
  for (const auto& c : cases) expect_same_both_ways(c.actions, c.name);
}

// A full clear of the window makes what came before it invisible: the
// unseen screen forgets it and starts from the state the clear leaves
// (attribute, insert mode, saved cursor, parameter count), and the
// result is the same as drawing everything at once. Bytes that only look
// like a clear change nothing, and sequences count as the emulator reads
// them (its short parameters, with their limits).
TEST(UnseenScreen, KeptFromTheLastFullClear) {
  const std::string esc = "\x1b";
  static const struct {
    const char* name;
    std::vector<Action> actions;
  } cases[] = {
      {"output before ESC [ 2 J is forgotten",
       {draw(busy_screen(200)), draw(esc + "[2J" + "after"), kept_at_most(5), act(Step::kPeek), act(Step::kLook),
        draw(busy_screen(3))}},
      {"a form feed: the clear attribute, insert mode off",
       {draw("\x16\x09" "abc" + esc + "[44;1m" + busy_screen(20)), draw("\x0c" "X"), kept_at_most(1),
        act(Step::kPeek), draw("\rY"), act(Step::kLook)}},
      {"ESC [ 2 J keeps insert mode and the attribute",
       {draw(busy_screen(30) + "\x16\x09" + esc + "[1;35m" + "xyz" + esc + "[2J"), kept_at_most(0), act(Step::kPeek),
        draw("abc\rZ"), act(Step::kLook)}},
      {"the clear as the piece's last byte, then a restart",
       {draw(busy_screen(10) + "\x16\x0c\x1f\x05\x10" + "\x0c"), kept_at_most(0), act(Step::kRestart),
        draw("next" + esc + "[u"), act(Step::kLook)}},
      {"a saved cursor before a clear is restored after it",
       {draw(esc + "[5;10Hhere" + esc + "[s" + busy_screen(20)), draw(esc + "[2Jnew" + esc + "[u*"),
        act(Step::kPeek), act(Step::kLook), draw(esc + "[2J" + esc + "[u+")}},
      {"a restart forgets the saved cursor, and the clear after it counts",
       {draw(esc + "[3;3H" + esc + "[s"), act(Step::kRestart), draw(busy_screen(40)),
        draw(esc + "[2J" + esc + "[u!"), kept_at_most(4), act(Step::kLook)}},
      {"a saved cursor known again once drawn",
       {draw(esc + "[9;9H" + esc + "[s" + busy_screen(5)), act(Step::kLook), draw(busy_screen(20) + esc + "[2J"),
        kept_at_most(0), draw(esc + "[u@"), act(Step::kLook)}},
      {"a cursor saved after a clear is drawn for from there, unseen",
       {act(Step::kRestart), draw(esc + "[2J" + busy_screen(3) + esc + "[7;12H" + esc + "[s" + busy_screen(30)),
        draw(esc + "[2J" + busy_screen(30)), kept_at_most(2000), draw("\x0c" "x"), kept_at_most(1),
        act(Step::kLook), draw(esc + "[u" "restored")}},
      {"the saved cursor through clears, saves and restores",
       {act(Step::kRestart), draw(esc + "[2J" + esc + "[3;4H" + esc + "[s" + esc + "[u" "a" + esc + "[2J"),
        draw(esc + "[u" "b" + esc + "[9;9H" + esc + "[s" + busy_screen(4) + esc + "[2J" "c" + esc + "[2J"),
        kept_at_most(1), draw(esc + "[u" "d" + esc + "[s" "e" + esc + "[u" + esc + "[2J"), act(Step::kLook),
        draw(esc + "[u" "f")}},
      {"a cursor saved before any clear, restored after clears",
       {act(Step::kRestart), draw(esc + "[4;4H" + esc + "[s" + esc + "[2J" + busy_screen(3)),
        draw(esc + "[2J" + esc + "[u" + "g" + esc + "[s" + busy_screen(3) + esc + "[2J" "h"), act(Step::kPeek),
        draw(esc + "[u" "i" + esc + "[2J" + esc + "[u" "j"), act(Step::kLook)}},
      {"bytes that only look like a clear",
       {draw(busy_screen(5) + "\x16\x01\x0c" "a\x16\x0d\x1e\x0c\x02\x02" "b" + esc + "[\x0c" "c" + esc + "\x0c" "d"),
        draw(esc + "[1;2J" "e" + esc + "[?2J" "f" + esc + "[J" "g\x19\x0c\x03" "h"), act(Step::kPeek), act(Step::kLook)}},
      {"clears written other ways",
       {draw(busy_screen(5) + esc + "[02J" "a"), kept_at_most(1), draw(busy_screen(5) + esc + "[2;5J" "b"),
        kept_at_most(1), draw(busy_screen(5) + esc + "["), draw("2"), draw("J" "c"), kept_at_most(1),
        act(Step::kLook)}},
      {"sequences in the emulator's dialect: long, many and odd parameters",
       {draw(busy_screen(5) + esc + "[1234m" "a"), draw(esc + "[=2J" "b" + esc + "[ 2J" "c"),
        draw(esc + "[1;2;3;4;5;6;7;8;9;10;11;12m" "d" + esc + "[?123J" "e"), act(Step::kPeek),
        draw(busy_screen(5) + esc + "[2=J" "f"), act(Step::kLook), draw(esc + "[ " + esc + "[1;31m" "g"),
        act(Step::kPeek), draw(esc + "[1;" + esc + "[2J" "h"), draw(esc + "[0005m" "i"), act(Step::kPeek),
        draw(busy_screen(5) + esc + "[0002J" "j"), act(Step::kLook),
        draw(busy_screen(5) + esc + "[2J" "kept again"), kept_at_most(10), act(Step::kLook)}},
      {"the attribute the kept output leaves is current at once",
       {draw(esc + "[0;33;44m" "a" + esc + "[7m"), act(Step::kPeek), draw(esc + "[8m" "b"), act(Step::kPeek),
        draw("\x16\x02" "c"), act(Step::kPeek), draw("\x16\x0c\x9e\x01\x01"), act(Step::kPeek),
        draw(esc + "[3m" "no change"), act(Step::kPeek), act(Step::kColour), draw(esc + "[1m"), act(Step::kPeek)}},
      {"a reader arriving mid-display, then more clears",
       {draw(busy_screen(30)), draw(esc + "[2J" + busy_screen(8)), act(Step::kLook), draw(busy_screen(8)),
        draw("\x0c" + busy_screen(2)), act(Step::kStatusLine), draw(esc + "[2Jlast"), kept_at_most(4)}},
      {"a console attaching after a long display",
       {act(Step::kRestart), draw(busy_screen(2000)), draw(esc + "[2J" + busy_screen(3)),
        draw(busy_screen(2000) + "\x0c" "end"), kept_at_most(3), act(Step::kAttach), draw(" seen")}},
  };
  for (const auto& c : cases) expect_same_both_ways(c.actions, c.name);
}

// Streams made of the bytes the read ahead must get right (clears,
// saves and restores, colours, AVATAR commands and their operands, odd
// sequences), cut into pieces, with restarts, looks and peeks between:
// kept and drawn at once they leave the same screen.
TEST(UnseenScreen, GeneratedStreamsLookTheSameKeptAndDrawnAtOnce) {
  static const char* const kTokens[] = {
      "\x1b[2J", "\x0c", "\x1b[s", "\x1b[u", "\x1b[1;31m", "\x1b[7m", "\x1b[0m", "\x1b[44m", "\x1b[5;20H", "\x1b[H",
      "\x1b[3A", "\x1b[K", "\x1b[?9h", "\x1b[02J", "\x1b[2", "J", "\x1b[", "\x1b", "[", "2", ";", "?", "m",
      "\x16\x01\x1e", "\x16\x02", "\x16\x09", "\x16\x08\x03\x07", "\x16\x0c\x4f\x02\x05", "\x19*\x05", "\x16\x19\x02" "ab\x03",
      "\x16", "\x19", "text ", "more text", "\r\n", "\r", "\n", "\x07", "\x08", "\x1b[1234m", "\x1b[=2J", "\x1b[ m",
      "0", "\x1b[2;5J"};
  uint32_t seed = 12345;
  const auto next = [&seed](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  for (int stream = 0; stream < 60; ++stream) {
    std::vector<Action> actions = {act(Step::kRestart)};
    std::string piece;
    for (int token = 0; token < 400; ++token) {
      piece += kTokens[next(sizeof kTokens / sizeof kTokens[0])];
      const uint32_t cut = next(40);
      if (cut < 6) {
        actions.push_back(draw(piece));
        piece.clear();
      }
      if (cut == 0) actions.push_back(act(Step::kRestart));
      if (cut == 1) actions.push_back(act(Step::kPeek));
      if (cut == 2 && next(4) == 0) actions.push_back(act(Step::kLook));
    }
    actions.push_back(draw(piece + "end"));
    expect_same_both_ways(actions, "generated stream " + std::to_string(stream));
  }
}

// The art files, a line at a time as a display file sends them, with a
// restart first and a look after every seventh line.
TEST(UnseenScreen, EveryArtFileLooksTheSameKeptAndDrawnAtOnce) {
  const fs::path art = fs::path(KESTRIX_TEST_DATA) / "art";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(art)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || extension == ".md" || entry.path().filename().string()[0] == '.') continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string file = bytes.str();
    std::vector<Action> actions = {act(Step::kRestart)};
    size_t line_number = 0;
    for (size_t from = 0; from < file.size();) {
      size_t end = file.find('\n', from);
      end = end == std::string::npos ? file.size() : end + 1;
      actions.push_back(draw(file.substr(from, end - from)));
      if (++line_number % 7 == 0) actions.push_back(act(Step::kLook));
      from = end;
    }
    expect_same_both_ways(actions, entry.path().filename().string());
    ++files;
  }
  EXPECT_EQ(files, 12);
}

// More than the kept limit: the keeping draws its oldest part, cut where
// it falls (inside a sequence or an AVATAR command, say), and goes on.
TEST(UnseenScreen, OutputPastTheLimitIsDrawnInTurnAndNothingIsLost) {
  std::string line = "\x16\x09";  // insert mode on
  for (int i = 0; i < 60; ++i) line += "\x1b[" + std::to_string(31 + i % 7) + "m" + std::to_string(i) + " ";
  // A sequence left open at the end, which the next line's first byte ends
  // unless a restart came between.
  line += "\x16\x08\x05\x03\x19-\x07\x16\x01\x1e\r\n\x1b[1";
  std::vector<Action> actions;
  for (size_t kept = 0; kept < kestrix::emulator::kKeptLimit * 3 / 2; kept += line.size()) {
    if (actions.size() % 997 == 0) actions.push_back(act(Step::kRestart));
    actions.push_back(draw(line));
  }
  actions.push_back(kept_at_most(kestrix::emulator::kKeptLimit));
  actions.push_back(draw("the end"));
  expect_same_both_ways(actions, "the limit and a half");
}

// A beep kept with its text went unheard when it was written: drawing it
// later, for a console that has just attached, beeps nothing.
TEST(UnseenScreen, AKeptBeepIsNotHeardLate) {
  for (const bool seen : {true, false}) {
    harness::LocalSession session(nullptr, harness::Quiet::kYes);
    session.fake.console.seen = seen;
    kestrix::write_emulated_bytes("ring\x07", 5, false);
    session.fake.console.seen = true;
    session.fake.video.shown_page();
    EXPECT_EQ(session.fake.console.beeps, seen ? 1 : 0) << (seen ? "seen" : "unseen");
    EXPECT_EQ(phys_column, 4) << "the bell moved nothing";
  }
}

// An application's hook that runs while a display runs (here the kernel
// step's, before each line) finds current_attribute as drawing every line
// at once leaves it, and what it sets there (-1, to have the next colour
// sent in full) stays set as when every line is drawn at once.
std::vector<int16_t> attributes_the_hook_found;

TEST(UnseenScreen, AnApplicationHookFindsTheAttributeAsDrawn) {
  const fs::path file = fs::path(KESTRIX_TEST_DATA) / "art/wwiv/gfiles/lpsearch.ans";
  int16_t after[2];
  std::vector<int16_t> found[2];
  for (const bool seen : {true, false}) {
    harness::LocalSession session(nullptr, harness::Quiet::kYes);
    session.fake.console.seen = seen;
    kx_control.more_prompts_on = 0;
    attributes_the_hook_found.clear();
    kx_control.kernel_step_hook = [] {
      attributes_the_hook_found.push_back(kx_control.current_attribute);
      kx_control.current_attribute = -1;
    };
    ASSERT_EQ(kx_show_file(file.c_str()), 1);
    kx_control.kernel_step_hook = nullptr;
    after[seen ? 0 : 1] = kx_control.current_attribute;
    found[seen ? 0 : 1] = attributes_the_hook_found;
  }
  EXPECT_EQ(after[0], after[1]);
  EXPECT_GT(found[0].size(), 10u);
  EXPECT_EQ(found[0], found[1]);
}

// Through the public operations: a display file and kx_write_emulated
// return with nothing drawn for nobody, current_attribute already what
// drawing leaves, and the screen drawn as soon as someone reads it.
TEST(UnseenScreen, PublicOperationsReturnWithNothingDrawnForNobody) {
  const fs::path file = fs::path(KESTRIX_TEST_DATA) / "art/wwiv/gfiles/welcome.ans";
  Seen after[2];
  int16_t attribute[2];
  for (const bool seen : {true, false}) {
    harness::LocalSession session(nullptr, harness::Quiet::kYes);
    session.fake.console.seen = seen;
    kx_control.more_prompts_on = 0;
    ASSERT_EQ(kx_show_file(file.c_str()), 1);
    kx_write_emulated("\x1b[7;7H\x1b[45mafter", 0);
    EXPECT_EQ(kestrix::screen_behind, !seen);
    attribute[seen ? 0 : 1] = kx_control.current_attribute;
    after[seen ? 0 : 1] = look(session.fake);
    EXPECT_FALSE(kestrix::screen_behind);
  }
  EXPECT_EQ(attribute[0], attribute[1]);
  EXPECT_TRUE(after[0] == after[1]);
}

}  // namespace
