// The application's files over the library's stream (see file.h).
#include "door/plat/file.h"

#include <new>

#include "door/util/kx_assert.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/host.h"
#include "host/stream.h"

// Applications see only the forward declaration. The stream is held by value, so it lives exactly
// as long as the handle.
struct kx_file {
  host::Stream stream;
};

namespace {

// DOS's sharing and lock violations and the network's "access denied", as
// the extended error tells them behind the open's plain access denied.
constexpr int kNetworkAccessDenied = 65;
constexpr int kHolderErrors[] = {host::kDosSharingViolation, host::kDosLockViolation, kNetworkAccessDenied};

}  // namespace

int kx_file_open(const char* pszPath, uint8_t mode, uint8_t share, kx_file** phFile) {
  KX_ASSERT("plat", pszPath != nullptr && phFile != nullptr);
  *phFile = nullptr;
  // With nothrow, a failed allocation comes back as a DOS error code like the other failures, not
  // as an exception.
  kx_file* file = new (std::nothrow) kx_file;
  if (file == nullptr) return host::kDosNotEnoughMemory;
  // A mode other than KX_FILE_TEXT, unknown values included, opens as binary.
  const host::StreamMode how = mode == KX_FILE_TEXT ? host::StreamMode::kText : host::StreamMode::kBinary;
  const int error = file->stream.open(pszPath, host::StreamOpen::kRead, how, share);
  if (error != host::kDosOk) {
    // *phFile is still null here, so after a failed open the caller has nothing to close.
    delete file;
    return error;
  }
  *phFile = file;
  return host::kDosOk;
}

void kx_file_close(kx_file* hFile) {
  if (hFile == nullptr) return;
  hFile->stream.close();
  delete hFile;
}

bool kx_file_seek(kx_file* hFile, uint32_t nOffset) {
  KX_ASSERT("plat", hFile != nullptr);
  return hFile->stream.seek(nOffset, host::SeekFrom::kStart) == host::kDosOk;
}

size_t kx_file_read(kx_file* hFile, void* pbtBuffer, size_t nSize) {
  KX_ASSERT("plat", hFile != nullptr && pbtBuffer != nullptr);
  return hFile->stream.read(pbtBuffer, nSize);
}

bool kx_file_read_line(kx_file* hFile, char* pszBuffer, size_t nSize, size_t* pnLength) {
  KX_ASSERT("plat", hFile != nullptr && pszBuffer != nullptr && nSize > 1);
  return hFile->stream.read_line(pszBuffer, nSize, pnLength);
}

bool kx_file_take_lines(kx_file* hFile, size_t nMaxLength, kx_line_visitor_fn visit, void* context) {
  KX_ASSERT("plat", hFile != nullptr && visit != nullptr);
  // The stream hands out views; a door's visitor takes a pointer and a length.
  struct Visit {
    kx_line_visitor_fn visit;
    void* context;
  } door_visit{visit, context};
  return hFile->stream.take_buffered_lines(
      nMaxLength,
      [](std::string_view line, void* passed) {
        const Visit& v = *static_cast<const Visit*>(passed);
        return v.visit(line.data(), line.size(), v.context);
      },
      &door_visit);
}

// Works in two steps: error 2 (not found) is false at once, while 5 (access denied) goes on to the
// extended error, where 65, for example, gives true.
bool kx_file_busy(int error) {
  if (error != host::kDosAccessDenied) return false;
  // The reason is fetched now, not kept with `error`, so call this straight after the failed open,
  // before another file operation can replace it.
  const int why = host::files().extended_error();
  for (int held : kHolderErrors) {
    if (why == held) return true;
  }
  return false;
}

int64_t kx_calendar_seconds() { return host::clock().seconds(); }
