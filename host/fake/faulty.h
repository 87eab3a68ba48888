// Fault-injecting wrappers over a parent service, for the failure paths
// that real files and lines reach only by bad luck.
//
// FaultyFiles forwards to its parent files service and, on the handles of
// files whose path holds `watched` (every file when it is empty):
//   - fail_write(n, error): the n-th write from now (1 = the next) and every
//     one after it fails with `error`, writing nothing;
//   - disk_full(room): the disk takes `room` more bytes in all, then each
//     write stores what still fits and reports success with fewer bytes
//     done, as DOS reports a full disk; free_space then says 0 clusters.
// It counts the writes it saw and the ones it refused.
//
// FaultyLine forwards to its parent line until `sent` bytes have been
// taken in all, then, by `after`:
//   - kStall: takes nothing more, carrier stays up (a caller who stopped
//     reading, a flow-controlled modem);
//   - kVanish: takes nothing more, and carrier is gone from then on (the
//     connection dropped in the middle of a send).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "host/fake/forwarding.h"

namespace host::fake {

class FaultyFiles : public ForwardingFiles {
 public:
  explicit FaultyFiles(Files& parent, std::string watched = "")
      : ForwardingFiles(parent), watched_(std::move(watched)) {}

  void fail_write(int nth, int error) {
    writes_until_failure_ = nth;
    failure_error_ = error;
  }
  void disk_full(size_t room) { room_ = room; }

  int open(const char* path, uint8_t mode, int* handle) override;
  int create(const char* path, uint16_t attributes, bool must_be_new, int* handle) override;
  int write(int handle, const void* buffer, size_t count, size_t* done) override;
  int open_append(const char* path, int* handle) override;
  int begin_replace(const char* path, int* handle) override;
  int finish_replace(int handle, bool keep) override;
  int close(int handle) override;
  int free_space(uint8_t drive, DiskSpace* space) override;

  int writes_seen = 0;     // writes of bytes on watched handles
  int writes_refused = 0;  // of those, the ones that failed or fell short

 private:
  static constexpr size_t kUnlimited = std::numeric_limits<size_t>::max();
  bool watches(const char* path) const {
    return watched_.empty() || std::string(path).find(watched_) != std::string::npos;
  }
  void note_open(int status, const char* path, const int* handle) {
    if (status == kDosOk && watches(path)) watched_handles_.insert(*handle);
  }

  std::string watched_;
  std::set<int> watched_handles_;
  int writes_until_failure_ = 0;  // the refused write counts 1
  int failure_error_ = 0;         // 0: no failure set
  size_t room_ = kUnlimited;
};

class FaultyLine : public ForwardingLine {
 public:
  enum class After { kStall, kVanish };

  FaultyLine(Line& parent, size_t sent, After after) : ForwardingLine(parent), left_(sent), after_(after) {}

  size_t write(const uint8_t* data, size_t size) override;
  bool carrier() override { return !vanished_ && parent().carrier(); }
  size_t output_pending() override { return vanished_ ? 0 : parent().output_pending(); }
  size_t output_unconfirmed() override { return vanished_ ? 0 : parent().output_unconfirmed(); }

  bool failed() const { return failed_; }  // the fault has struck
  size_t taken = 0;                        // bytes handed to the parent

 private:
  size_t left_;
  After after_;
  bool failed_ = false;
  bool vanished_ = false;
};

}  // namespace host::fake
