// The caller's screen as a modern terminal draws it: every real display file
// in tests/data/art is shown to a remote caller by art_caller, the bytes the
// caller received are rendered by xterm.js (headless, 80 x 25, render.cjs),
// and the result must match the door's local screen cell by cell, glyph and
// colours. Both character sets are tried: UTF-8, and code page 437 for a
// terminal that reads it (render.cjs plays one with the door's own table);
// both on the modern profile, since xterm.js is no PC terminal.
//
// A blank cell's foreground cannot be seen, and terminals differ in what
// they keep there (xterm.js blanks a scrolled-in line with the default
// foreground, a PC with the current attribute), so blanks are compared by
// background and blink only.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 25;
constexpr int kColumns = 80;

struct Screen {
  std::vector<std::u32string> glyphs;  // kRows rows of kColumns
  std::vector<std::string> attributes;  // kRows rows of kColumns * 2 hex digits
};

std::u32string decode_utf8(const std::string& text) {
  std::u32string decoded;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < text.size(); ++k) code = code << 6 | (text[i + k] & 0x3F);
    decoded += code;
    i += length;
  }
  return decoded;
}

bool read_screen(const std::string& text, Screen* screen) {
  std::istringstream lines(text);
  std::string line;
  for (int row = 0; row < kRows * 2 && std::getline(lines, line); ++row) {
    if (row < kRows) {
      screen->glyphs.push_back(decode_utf8(line));
    } else {
      screen->attributes.push_back(line);
    }
  }
  if (screen->attributes.size() != kRows) return false;
  for (int row = 0; row < kRows; ++row) {
    if (screen->glyphs[row].size() != kColumns || screen->attributes[row].size() != kColumns * 2) return false;
  }
  return true;
}

std::string slurp(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Runs a command; its standard output goes to `output`. The exit status.
int run(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
  const int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

bool blank(char32_t glyph) { return glyph == U' ' || glyph == U'\u00A0'; }

int hex_byte(const std::string& row, int column) { return std::stoi(row.substr(column * 2, 2), nullptr, 16); }

// The first differences, one line each; empty when the screens agree.
std::string differences(const Screen& local, const Screen& remote) {
  std::ostringstream found;
  int count = 0;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const char32_t glyph = local.glyphs[row][column];
      const char32_t drawn = remote.glyphs[row][column];
      const int attribute = hex_byte(local.attributes[row], column);
      const int shown = hex_byte(remote.attributes[row], column);
      const int seen = blank(glyph) ? 0xF0 : 0xFF;  // a blank shows no foreground
      const bool same_glyph = glyph == drawn || (blank(glyph) && blank(drawn));
      if (same_glyph && (attribute & seen) == (shown & seen)) continue;
      if (++count > 10) return found.str() + "...\n";
      found << "row " << row + 1 << " column " << column + 1 << ": local U+" << std::hex
            << static_cast<uint32_t>(glyph) << " attribute " << attribute << ", xterm.js U+"
            << static_cast<uint32_t>(drawn) << " attribute " << shown << std::dec << "\n";
    }
  }
  return found.str();
}

// A directory of the test's own, gone with the object.
struct Scratch {
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "xterm-compare-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
  fs::path path;
};

std::vector<fs::path> art_files() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(KESTRIX_ART_DIR)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && extension != ".md" && entry.path().filename().string()[0] != '.')
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(XtermComparison, EveryArtFileLooksTheSameToAModernTerminal) {
  ASSERT_EQ(run("command -v node >/dev/null"), 0) << "node is missing: scripts/install-xterm installs it";
  ASSERT_TRUE(fs::exists(fs::path(KESTRIX_XTERM_DIR) / "node_modules/@xterm/headless"))
      << "@xterm/headless is missing: run scripts/install-xterm";
  const std::vector<fs::path> files = art_files();
  ASSERT_EQ(files.size(), 12u) << "the twelve files of tests/data/art";
  const Scratch own;  // made fresh, removed on every way out
  ASSERT_FALSE(own.path.empty()) << "no temporary directory could be made";
  const fs::path scratch = own.path;
  for (const fs::path& file : files) {
    for (const char* charset : {"utf-8", "cp437"}) {
      SCOPED_TRACE(file.filename().string() + " to a " + charset + " caller");
      const fs::path wire = scratch / "wire", screen = scratch / "screen", glyphs = scratch / "glyphs";
      ASSERT_EQ(run(std::string(ART_CALLER_PATH) + " " + quoted(file) + " --charset " + charset +
                    " --terminal modern --wire " + quoted(wire) + " --screen " + quoted(screen) + " --glyphs " +
                    quoted(glyphs) + " 2>/dev/null"),
                0);
      std::string rendered;
      ASSERT_EQ(run("node " + quoted(fs::path(KESTRIX_XTERM_DIR) / "render.cjs") + " " + quoted(wire) + " " +
                        charset + " " + quoted(glyphs),
                    &rendered),
                0);
      Screen local, remote;
      ASSERT_TRUE(read_screen(slurp(screen), &local)) << "art_caller's screen";
      ASSERT_TRUE(read_screen(rendered, &remote)) << "render.cjs's screen:\n" << rendered;
      EXPECT_EQ(differences(local, remote), "");
    }
  }
}

// A PC terminal's wire now homes the cursor after a clear; what the sysop
// sees of the caller's screen is drawn from the door's own bytes and must
// not depend on the caller's terminal at all.
TEST(XtermComparison, TheSysopsScreenIsTheSameForEveryTerminalProfile) {
  const fs::path scratch = fs::temp_directory_path() / ("xterm-profiles-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  for (const fs::path& file : art_files()) {
    SCOPED_TRACE(file.filename().string());
    std::string screens[2];
    const char* profiles[] = {"pc", "modern"};
    for (int profile = 0; profile < 2; ++profile) {
      const fs::path wire = scratch / "wire", screen = scratch / "screen";
      ASSERT_EQ(run(std::string(ART_CALLER_PATH) + " " + quoted(file) + " --charset cp437 --terminal " +
                    profiles[profile] + " --wire " + quoted(wire) + " --screen " + quoted(screen) + " 2>/dev/null"),
                0);
      screens[profile] = slurp(screen);
    }
    EXPECT_FALSE(screens[0].empty());
    EXPECT_EQ(screens[0], screens[1]);
  }
  fs::remove_all(scratch);
}

}  // namespace
