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

#include "door/base/control_block.h"
#include "door/term/display_internal.h"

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

bool names_rip_file(const char* name) {
  char upper[kNameMax];
  size_t i = 0;
  for (const char* p = file_part(name); *p != '\0' && i + 1 < sizeof upper; ++p) {
    upper[i++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  upper[i] = '\0';
  return std::strstr(upper, ".RIP") != nullptr;
}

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
    if (file->open(path, kind.number != kRip)) return kind.number;
  }
  return 0;
}

}  // namespace

bool DisplayFile::open(const char* path, bool text) {
  close();
  if (stream_.open(path, host::StreamOpen::kRead, host::StreamMode::kBinary) != 0) return false;
  end_ = content_end(stream_);
  position_ = 0;
  text_ = text;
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
  // In binary mode a piece is exactly the bytes it took from the file (NULs
  // among them would hide some from strlen), so counting them keeps the
  // file position without asking the file system for it on every line; the
  // content end cuts the piece that runs past it.
  const int64_t after = position_ + static_cast<int64_t>(taken);
  if (after > end_) line[end_ - position_] = '\0';
  position_ = after;

  size_t length = std::strlen(line);
  if (text_ && length > 0 && line[length - 1] == '\n') {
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
  chosen->rip_window = false;

  if (has_extension(name)) {
    if (std::strlen(name) >= kNameMax) return false;
    const bool rip = names_rip_file(name);
    if (!chosen->file.open(name, !rip)) return false;
    std::strcpy(chosen->shown_name, name);
    if (rip) {
      chosen->pausing = false;
      chosen->rip_window = true;
    }
    return true;
  }

  const uint8_t kind = open_first_kind(name, kRip, &chosen->file, path);
  if (kind == 0) return false;
  std::strcpy(chosen->shown_name, path);
  if (kind == kRip) {
    chosen->pausing = false;
    char companion_path[kNameMax];
    if (open_first_kind(name, kAvatar, &chosen->companion, companion_path) == 0) {
      chosen->rip_window = true;
    }
  }
  return true;
}

}  // namespace kestrix::display
