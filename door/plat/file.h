// Files an application reads (module plat): the library's buffered DOS file
// behind a handle, so that a door opens its own files the way the library
// opens the drop file, with DOS sharing modes, text mode and the line reads
// of the C run time, without reaching for the machine itself.
//
// Text mode reads as the DOS run time does: carriage returns are dropped
// and a Ctrl-Z ends the file. A handle is the caller's until it hands it to
// kx_file_close.
//
// Offers: kx_file_open, kx_file_close, kx_file_seek, kx_file_read,
// kx_file_read_line, kx_file_take_lines, kx_file_busy, kx_calendar_seconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/files.h"

struct kx_file;

// How the file's bytes are read.
enum : uint8_t {
  KX_FILE_BINARY = 0,
  KX_FILE_TEXT = 1,
};

// DOS sharing modes (the files service's): what other openers of the file
// may do meanwhile.
enum : uint8_t {
  KX_SHARE_COMPAT = host::kShareCompat,
  KX_SHARE_DENY_ALL = host::kShareDenyAll,
  KX_SHARE_DENY_WRITE = host::kShareDenyWrite,
  KX_SHARE_DENY_READ = host::kShareDenyRead,
  KX_SHARE_DENY_NONE = host::kShareDenyNone,
};

// Opens an existing file for reading. Returns 0 and the handle in *phFile,
// or a DOS error code (2 not found, 5 access denied, ...) and a null handle.
int kx_file_open(const char* pszPath, uint8_t mode, uint8_t share, kx_file** phFile);
// Closes the file and releases the handle; a null handle is harmless.
void kx_file_close(kx_file* hFile);
// Moves to nOffset bytes from the start; false when the file refuses.
bool kx_file_seek(kx_file* hFile, uint32_t nOffset);
// Bytes stored into pbtBuffer; 0 at the end of the file or on an error.
size_t kx_file_read(kx_file* hFile, void* pbtBuffer, size_t nSize);
// fgets: false at the end of the file, else pszBuffer holds a piece of at
// most nSize - 1 bytes (a line feed included when the line ended within it)
// and *pnLength (when not null) its length. nSize must be more than 1.
bool kx_file_read_line(kx_file* hFile, char* pszBuffer, size_t nSize, size_t* pnLength);
// Hands each plain line already buffered (no CR, at most nMaxLength
// characters, line end not included) to visit until it returns true (then
// true) or the next line must be read with kx_file_read_line (then false).
// Readers of long lists use it to skip a copy per line.
bool kx_file_take_lines(kx_file* hFile, size_t nMaxLength, bool (*visit)(std::string_view line, void* context),
                        void* context);

// True when the open that failed with `error` was refused because someone
// else has the file now (a sharing or lock violation, a network's refusal),
// a refusal worth waiting out. A plain access denied (no read permission, a
// directory) will not go away by waiting, and is false like a missing file.
bool kx_file_busy(int error);

// The calendar time in whole seconds, as the library's time limits count it.
int64_t kx_calendar_seconds();
