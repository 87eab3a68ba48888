/*
 * Greets the caller once with the title art, then loops between a menu and the wall until the
 * caller quits. Each showing reads the file afresh, so lines added by other nodes turn up without
 * anything being remembered here between calls. Opening and locking the file is left to read_wall
 * and add_to_wall, whose WallResult is turned into a message for the caller.
 */
#include "wall_door.h"

#include <vector>

#include <kestrix/kestrix.h>

#include "wall_file.h"

namespace oneliners {
namespace {

constexpr uint16_t kLongestLine = 60;  // what fits after a name on 80 columns
// Cuts the stored line, name included: a 30-character name and ": " take 32 columns, which leaves
// 46 of a 60-character text on show.
constexpr size_t kShownWidth = 78;

void show_wall(const WallSettings& settings) {
  std::vector<std::string> lines;
  const WallResult result = read_wall(settings.wall_path, settings.lines_shown, kShownWidth, &lines);
  kx_print_formatted("\r\n`bright white on blue` The Wall `white on black`  the last %zu lines\r\n\r\n",
                     settings.lines_shown);
  // A busy or failed read also leaves the list empty, so only kDone may claim that nobody has
  // written yet.
  if (result == WallResult::kBusy) kx_print_formatted("`bright red`The wall is busy; try again in a moment.\r\n");
  if (result == WallResult::kFailed) kx_print_formatted("`bright red`The wall cannot be read today.\r\n");
  if (result == WallResult::kDone && lines.empty()) kx_print_formatted("`cyan`Nobody has written here yet.\r\n");
  for (const std::string& line : lines) {
    // What callers wrote goes out as plain text: formatted output would
    // take a ` or @ in it for a colour code.
    kx_set_colour(0x0B);
    kx_write_text(line.c_str());
    kx_write_text("\r\n");
  }
  kx_set_colour(0x07);
}

void add_line(const WallSettings& settings) {
  kx_print_formatted("\r\n`bright green`Your line`green` (Enter alone to change your mind):\r\n`bright white`> ");
  char text[kLongestLine + 1] = "";
  // The limit is one less than the buffer, which leaves room for the closing NUL.
  kx_read_line(text, kLongestLine, ' ', '~');
  kx_set_colour(0x07);
  if (text[0] == '\0') return;
  switch (add_to_wall(settings.wall_path, kx_control.caller_name, text)) {
    case WallResult::kDone:
      kx_print_formatted("\r\n`bright yellow`On the wall it goes.\r\n");
      kx_log_line("Wrote on the wall");
      break;
    case WallResult::kBusy:
      kx_print_formatted("\r\n`bright red`The wall is busy; your line was not added.\r\n");
      break;
    case WallResult::kFailed:
      kx_print_formatted("\r\n`bright red`The wall cannot be written; your line was not added.\r\n");
      kx_log_line("The wall could not be written");
      break;
  }
}

// The menu's art when the door has it (its hot keys answer at once), else
// a menu drawn here.
char menu_choice(const WallSettings& settings) {
  const std::string menu = settings.art_dir + "WALLMENU";
  const char choice = kx_show_menu(menu.c_str(), "RAQ", 1);
  // Zero means the art menu gave no key, so the plain menu below has to ask.
  if (choice != 0) return choice;
  kx_print_formatted("\r\n`bright cyan`[R]`cyan`ead the wall  `bright cyan`[A]`cyan`dd a line  "
                     "`bright cyan`[Q]`cyan`uit  `bright white`Your choice: ");
  return kx_read_choice("RAQ");
}

}  // namespace

void run_wall(const WallSettings& settings) {
  const std::string art = settings.art_dir + "ONELINER";
  kx_clear_screen();
  if (!kx_show_file(art.c_str())) kx_print_formatted("`bright yellow`*** One-Liners ***\r\n");
  show_wall(settings);
  for (;;) {
    switch (menu_choice(settings)) {
      case 'R':
        show_wall(settings);
        break;
      case 'A':
        add_line(settings);
        show_wall(settings);
        break;
      default:
        kx_print_formatted("\r\n`bright white`Thanks for dropping by, ");
        // Written as plain text because a ` or @ in the name would be taken for a colour code.
        kx_write_text(kx_control.caller_name);
        kx_write_text("!\r\n");
        return;
    }
  }
}

}  // namespace oneliners
