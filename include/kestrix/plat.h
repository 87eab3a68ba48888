// Kestrix: platform services (module plat): the files a door reads, the
// clock, time-slice release and directory scans.
//
// A door opens its own files the way the library opens the drop file: DOS
// paths (either slash, a drive letter mapped by KESTRIX_DRIVE_<letter>,
// names matched without regard to case when the exact one is missing), DOS
// sharing modes between the nodes that share a file, text mode and the line
// reads of the C run time. Text mode reads as the DOS run time does:
// carriage returns are dropped and a Ctrl-Z ends the file. A handle is the
// caller's until it hands it to kx_file_close.
#ifndef KESTRIX_PLAT_H
#define KESTRIX_PLAT_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "kestrix/linkage.h"

KX_BEGIN_DECLS

// --- Files ---

typedef struct kx_file kx_file;

// How the file's bytes are read.
enum {
  KX_FILE_BINARY = 0,
  KX_FILE_TEXT = 1,
};

// DOS sharing modes: what other openers of the file may do meanwhile.
enum {
  KX_SHARE_COMPAT = 0x00,
  KX_SHARE_DENY_ALL = 0x10,
  KX_SHARE_DENY_WRITE = 0x20,
  KX_SHARE_DENY_READ = 0x30,
  KX_SHARE_DENY_NONE = 0x40,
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
// characters, line end not included, not NUL-terminated) to visit until it
// returns true (then true) or the next line must be read with
// kx_file_read_line (then false). Readers of long lists use it to skip a
// copy per line.
typedef bool (*kx_line_visitor_fn)(const char* line, size_t length, void* context);
bool kx_file_take_lines(kx_file* hFile, size_t nMaxLength, kx_line_visitor_fn visit, void* context);
// True when the open that failed with `error` was refused because someone
// else has the file now (a sharing or lock violation, a network's refusal),
// a refusal worth waiting out. A plain access denied (no read permission, a
// directory) will not go away by waiting, and is false like a missing file.
bool kx_file_busy(int error);

// --- Time ---

// The calendar time in whole seconds, as the library's time limits count it.
int64_t kx_calendar_seconds(void);
// A DOS packed date and time as calendar seconds of local time.
uint32_t kx_dos_time_to_calendar(uint16_t date, uint16_t time);
// Gives the rest of the time slice away and returns at once: it never waits
// on its own (the library's waits sleep; a door that wants to wait uses
// kx_wait_for_key or kx_sleep).
void kx_yield_cpu(void);

// --- Directory scans, with file times ---

// Result codes of the scan operations.
enum {
  KX_SCAN_OK = 0,
  KX_SCAN_NO_MEMORY = 2,
  KX_SCAN_NO_MATCH = 4,
  KX_SCAN_NO_MORE = 5,
};

// The size of a DOS find block (kx_find_first, kx_find_next).
enum { KX_FIND_BLOCK_SIZE = 43 };

// The state of one directory scan: `more` is 0 while an entry waits to be
// returned; `find_block` is the DOS find block of the search.
typedef struct dir_info {
  uint16_t more;
  uint8_t find_block[KX_FIND_BLOCK_SIZE];
} dir_info;

// One file of a scan.
typedef struct dir_entry {
  char name[13];        // 8.3 name, NUL-terminated
  uint16_t attributes;  // DOS attribute byte
  uint32_t modified;    // last write, calendar seconds of local time
  uint32_t size;        // bytes
} dir_entry;

// Opens a scan of the files matching pszPath (wildcards allowed) with the
// DOS attribute mask; on KX_SCAN_OK *phDir is the scan, which the caller
// ends with kx_scan_end.
int kx_scan_begin(const char* pszPath, uint16_t attributes, dir_info** phDir);
// KX_SCAN_OK with the next entry filled in, or KX_SCAN_NO_MORE.
int kx_scan_next(dir_info* pDirInfo, dir_entry* pDirEntry);
void kx_scan_end(dir_info* pDirInfo);

// DOS find first and next on the caller's own find block of
// KX_FIND_BLOCK_SIZE bytes: 0 found, -1 not found or no more.
int kx_find_first(const char* pszPath, uint8_t* pBlock, uint16_t attributes);
int kx_find_next(uint8_t* pBlock);

KX_END_DECLS

#endif
