// The console's full repaint: every cell of the page changed, through the
// painter into a curses screen whose output goes to /dev/null. One figure
// for the painter alone (diff, glyphs, styles, into curses' window) and one
// with curses' terminal update, which is what a real repaint costs.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>

#include "host/posix/console_painter.h"

namespace {

class OffscreenTerminal {
 public:
  OffscreenTerminal() {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    output_ = std::fopen("/dev/null", "w");
    input_ = std::fopen("/dev/null", "r");
    screen_ = newterm("xterm-256color", output_, input_);
    if (!screen_) return;
    set_term(screen_);
    resizeterm(host::ConsolePainter::kRows, host::ConsolePainter::kColumns);
    start_color();
    const host::ColourScheme scheme = host::choose_colour_scheme(has_colors(), COLORS, COLOR_PAIRS);
    host::install_colour_pairs(scheme);
    painter.start(stdscr, scheme, true);
  }
  ~OffscreenTerminal() {
    if (screen_) {
      endwin();
      delscreen(screen_);
    }
    std::fclose(output_);
    std::fclose(input_);
  }
  bool ready() const { return screen_ != nullptr; }
  host::ConsolePainter painter;

 private:
  std::FILE* output_;
  std::FILE* input_;
  SCREEN* screen_ = nullptr;
};

// Two pages that differ in every cell, character and attribute, with
// attribute runs of a few cells as a coloured ANSI screen has them.
struct PagePair {
  uint8_t pages[2][host::kPageBytes];
  PagePair() {
    for (int cell = 0; cell < host::kPageBytes / 2; ++cell) {
      pages[0][cell * 2] = static_cast<uint8_t>(0xB0 + cell % 16);
      pages[0][cell * 2 + 1] = (cell / 6) % 2 ? 0x1E : 0x07;
      pages[1][cell * 2] = static_cast<uint8_t>('a' + cell % 26);
      pages[1][cell * 2 + 1] = (cell / 6) % 2 ? 0x4F : 0x70;
    }
  }
};

void full_repaint(benchmark::State& state, bool update_terminal) {
  OffscreenTerminal terminal;
  if (!terminal.ready()) {
    state.SkipWithError("no terminfo entry for xterm-256color");
    return;
  }
  static PagePair pair;
  const host::CursorState cursor{12, 5, 6, 7};
  int which = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(terminal.painter.paint(pair.pages[which], cursor));
    if (update_terminal) doupdate();
    which ^= 1;
  }
}

void BM_ConsoleFullRepaintPainter(benchmark::State& state) { full_repaint(state, false); }
void BM_ConsoleFullRepaintToTerminal(benchmark::State& state) { full_repaint(state, true); }

BENCHMARK(BM_ConsoleFullRepaintPainter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConsoleFullRepaintToTerminal)->Unit(benchmark::kMicrosecond);

}  // namespace
