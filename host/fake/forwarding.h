// Forwarding bases: a service that hands every call to a parent service of
// the same kind. A test wrapper derives from one and overrides only the
// calls it changes (FaultyFiles and FaultyLine in faulty.h), so a fault is
// injected in one place while everything else behaves as the real service.
//
// The parent is not owned and must outlive the wrapper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/files.h"
#include "host/line.h"

namespace host::fake {

// Keeps no state of its own besides the parent reference, so handles, positions and error codes
// are the parent's, passed through unchanged. A derived class may therefore key its own records by
// handle, as FaultyFiles does.
class ForwardingFiles : public Files {
 public:
  // The parent may itself be a wrapper, so several faults can be stacked.
  explicit ForwardingFiles(Files& parent) : parent_(parent) {}

  int open(const char* path, uint8_t mode, int* handle) override { return parent_.open(path, mode, handle); }
  int create(const char* path, uint16_t attributes, bool must_be_new, int* handle) override {
    return parent_.create(path, attributes, must_be_new, handle);
  }
  int read(int handle, void* buffer, size_t count, size_t* done) override {
    return parent_.read(handle, buffer, count, done);
  }
  // The status and `done` both pass through: a full disk reports success with fewer bytes done, so
  // the status alone does not show that everything was stored.
  int write(int handle, const void* buffer, size_t count, size_t* done) override {
    return parent_.write(handle, buffer, count, done);
  }
  int seek(int handle, int64_t offset, SeekFrom from, uint64_t* position) override {
    return parent_.seek(handle, offset, from, position);
  }
  int close(int handle) override { return parent_.close(handle); }
  int file_time(int handle, uint16_t* date, uint16_t* time) override { return parent_.file_time(handle, date, time); }
  int remove(const char* path) override { return parent_.remove(path); }
  int rename(const char* from, const char* to) override { return parent_.rename(from, to); }
  int get_attributes(const char* path, uint16_t* attributes) override {
    return parent_.get_attributes(path, attributes);
  }
  int set_attributes(const char* path, uint16_t attributes) override {
    return parent_.set_attributes(path, attributes);
  }
  // The caller's block goes to the parent as it is, here and in find_next, so a search needs no
  // record in the wrapper.
  int find_first(const char* pattern, uint16_t attribute_mask, uint8_t* block) override {
    return parent_.find_first(pattern, attribute_mask, block);
  }
  int find_next(uint8_t* block) override { return parent_.find_next(block); }
  uint8_t current_drive() override { return parent_.current_drive(); }
  // Changes the parent itself, so whoever else uses the parent sees the new drive too;
  // change_directory does likewise.
  int set_drive(uint8_t drive) override { return parent_.set_drive(drive); }
  int current_directory(uint8_t drive, char* buffer, size_t size) override {
    return parent_.current_directory(drive, buffer, size);
  }
  int change_directory(const char* path) override { return parent_.change_directory(path); }
  int free_space(uint8_t drive, DiskSpace* space) override { return parent_.free_space(drive, space); }
  // The parent knows nothing of an error that a wrapper returns without calling it.
  int extended_error() override { return parent_.extended_error(); }
  int open_append(const char* path, int* handle) override { return parent_.open_append(path, handle); }
  int begin_replace(const char* path, int* handle) override { return parent_.begin_replace(path, handle); }
  // Takes the handle that begin_replace gave; a wrapper that tracks handles has to watch this call
  // as well as close.
  int finish_replace(int handle, bool keep) override { return parent_.finish_replace(handle, keep); }
  std::string host_path(const char* path) override { return parent_.host_path(path); }

 protected:
  // An override reaches the real service through this; calling its own method of the same name
  // would recurse.
  Files& parent() { return parent_; }

 private:
  Files& parent_;
};

// Virtuals of Line that are not overridden here, such as write_all and batch_size, run Line's own
// version on the wrapper, not the parent's override.
class ForwardingLine : public Line {
 public:
  explicit ForwardingLine(Line& parent) : parent_(parent) {}

  size_t read(uint8_t* buffer, size_t size) override { return parent_.read(buffer, size); }
  size_t write(const uint8_t* data, size_t size) override { return parent_.write(data, size); }
  // A wrapper that fakes a dropped connection overrides this together with output_unconfirmed and
  // carrier, as FaultyLine does, so that the three agree.
  size_t output_pending() override { return parent_.output_pending(); }
  size_t output_unconfirmed() override { return parent_.output_unconfirmed(); }
  void discard_output() override { parent_.discard_output(); }
  void discard_input() override { parent_.discard_input(); }
  bool carrier() override { return parent_.carrier(); }
  void set_dtr(bool on) override { parent_.set_dtr(on); }
  void set_rts(bool on) override { parent_.set_rts(on); }
  bool cts() override { return parent_.cts(); }
  void set_rate(uint32_t bits_per_second) override { parent_.set_rate(bits_per_second); }
  int wait_fd() override { return parent_.wait_fd(); }
  int child_fd() override { return parent_.child_fd(); }
  // Goes to the same parent as child_fd, so the descriptor and the lending belong to one line.
  void lend_to_child() override { parent_.lend_to_child(); }
  void take_back_from_child() override { parent_.take_back_from_child(); }
  // The reference comes from the parent, one more reason why the parent must outlive the wrapper.
  const std::string& name() const override { return parent_.name(); }

 protected:
  Line& parent() { return parent_; }

 private:
  Line& parent_;
};

}  // namespace host::fake
