// Display files: choosing the file that suits the caller's terminal, and
// reading it line by line.
//
// A name without an extension is tried as NAME.RIP, NAME.AVT, NAME.ANS and
// NAME.ASC, richest first, each only when the caller's terminal can show
// it. A RIP file is shown on the caller's screen only; the sysop sees its
// text companion (the same name as AVATAR, ANSI or ASCII) if there is one,
// or else a window saying a RIP file is being sent. A name with an
// extension is opened as it stands.

#include <cctype>
#include <cstring>

#include "door/term/display_internal.h"
#include "kestrix/control.h"

namespace kestrix::display {
namespace {

enum : uint8_t { kAscii = 1, kAnsi = 2, kAvatar = 3, kRip = 4 };

struct Kind {
  uint8_t number;
  const char* extension;
  const uint8_t* allowed;  // the caller's flag; null: always
};

// Richest first.
const Kind kKinds[] = {
    {kRip, ".RIP", &kx_control.caller_rip},
    {kAvatar, ".AVT", &kx_control.caller_avatar},
    {kAnsi, ".ANS", &kx_control.caller_ansi},
    {kAscii, ".ASC", nullptr},
};

// The file-name part of a path: a full stop in a directory name ("..\ART",
// "./art") says nothing about the file's extension.
const char* file_part(const char* path) {
  const char* part = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') part = p + 1;
  }
  return part;
}

bool has_extension(const char* name) { return std::strchr(file_part(name), '.') != nullptr; }

// Whether the file part of `name` holds `extension` (upper case), in any case.
bool names_kind(const char* name, const char* extension) {
  char upper[kNameMax];
  size_t i = 0;
  for (const char* p = file_part(name); *p != '\0' && i + 1 < sizeof upper; ++p) {
    upper[i++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  upper[i] = '\0';
  return std::strstr(upper, extension) != nullptr;
}

// Only plain text and ANSI files have their bare line feeds mended: in an
// AVATAR file a 10 may be an operand (a colour, a count, a row), and RIP
// commands are the caller's business.
bool mend_line_feeds(uint8_t kind) { return kind == kAscii || kind == kAnsi; }

// Tries the kinds from `first` down; on success `path` holds the name that
// opened and the kind is returned, else 0.
uint8_t open_first_kind(const char* name, uint8_t first, DisplayFile* file,
                        char (&path)[kNameMax]) {
  const size_t length = std::strlen(name);
  for (const Kind& kind : kKinds) {
    if (kind.number > first) continue;
    if (kind.allowed != nullptr && *kind.allowed == 0) continue;
    if (length + std::strlen(kind.extension) >= kNameMax) return 0;
    std::memcpy(path, name, length);
    std::strcpy(path + length, kind.extension);
    if (file->open(path, mend_line_feeds(kind.number))) return kind.number;
  }
  return 0;
}

}  // namespace

bool DisplayFile::open(const char* path, bool mend_line_feeds) {
  close();
  if (stream_.open(path, host::StreamOpen::kRead, host::StreamMode::kBinary) != 0) return false;
  end_ = content_end(stream_);
  position_ = 0;
  mend_line_feeds_ = mend_line_feeds;
  last_char_ = '\0';
  return true;
}

void DisplayFile::close() {
  if (stream_.is_open()) stream_.close();
}

bool DisplayFile::read_line(char* line, size_t* length_out) {
  if (!stream_.is_open() || position_ >= end_) return false;
  size_t taken = 0;
  if (!stream_.read_line(line, kLineLimit, &taken)) return false;
  // In binary mode a piece is exactly the bytes it took from the file, NULs
  // included, so its length is what was taken (never strlen, which would
  // stop at a NUL and lose the rest of the line), and counting them keeps
  // the file position without asking the file system on every line. The
  // content end cuts the piece that runs past it.
  const int64_t after = position_ + static_cast<int64_t>(taken);
  size_t length = after > end_ ? static_cast<size_t>(end_ - position_) : taken;
  line[length] = '\0';
  position_ = after;

  if (mend_line_feeds_ && length > 0 && line[length - 1] == '\n') {
    const char before = length > 1 ? line[length - 2] : last_char_;
    if (before != '\r') {
      line[length - 1] = '\r';
      line[length] = '\n';
      line[++length] = '\0';
    }
  }
  last_char_ = length > 0 ? line[length - 1] : '\0';
  if (length_out != nullptr) *length_out = length;
  return true;
}

bool choose_file(const char* name, Chosen* chosen) {
  char path[kNameMax];
  chosen->pausing = kx_control.more_prompts_on != 0;
  chosen->caller_only = false;
  chosen->rip_window = false;

  if (has_extension(name)) {
    if (std::strlen(name) >= kNameMax) return false;
    const bool rip = names_kind(name, ".RIP");
    if (!chosen->file.open(name, !rip && !names_kind(name, ".AVT"))) return false;
    std::strcpy(chosen->shown_name, name);
    if (rip) {
      chosen->pausing = false;
      chosen->caller_only = true;
      chosen->rip_window = true;
    }
    return true;
  }

  const uint8_t kind = open_first_kind(name, kRip, &chosen->file, path);
  if (kind == 0) return false;
  std::strcpy(chosen->shown_name, path);
  if (kind == kRip) {
    chosen->pausing = false;
    chosen->caller_only = true;
    char companion_path[kNameMax];
    if (open_first_kind(name, kAvatar, &chosen->companion, companion_path) == 0) {
      chosen->rip_window = true;
    }
  }
  return true;
}

}  // namespace kestrix::display
