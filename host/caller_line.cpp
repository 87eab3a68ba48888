#include "host/caller_line.h"

#include <algorithm>
#include <cstring>

#include "host/caller_terminal.h"
#include "host/clock.h"
#include "host/host.h"

namespace host {
namespace {

bool utf8_continuation(char byte) { return (static_cast<uint8_t>(byte) & 0xC0) == 0x80; }

}  // namespace

CallerLine::CallerLine(std::unique_ptr<Line> owned) : owned_(std::move(owned)), inner_(owned_.get()) {}

CallerLine::CallerLine(Line* inner) : inner_(inner) {}

size_t CallerLine::write(const uint8_t* data, size_t size) {
  const CallerTerminal& terminal = caller_terminal();
  translator_.set_charset(terminal.charset);
  translator_.set_profile(terminal.profile);
  if (!send_carried()) return 0;
  if (!translator_.active()) return inner_->write(data, size);
  if (size == 0) return inner_->write(data, 0);
  size_t taken = 0;
  while (taken < size) {
    const size_t piece = std::min(size - taken, kPiece);
    wire_.clear();
    translator_.translate(data + taken, piece, &wire_);
    taken += piece;
    const auto* wire = reinterpret_cast<const uint8_t*>(wire_.data());
    const size_t sent = inner_->write(wire, wire_.size());
    if (sent < wire_.size()) {
      carried_.assign(wire_, sent, std::string::npos);
      break;
    }
  }
  return taken;
}

bool CallerLine::send_carried() {
  if (carried_.empty()) return true;
  const size_t sent = inner_->write(reinterpret_cast<const uint8_t*>(carried_.data()), carried_.size());
  carried_.erase(0, sent);
  return carried_.empty();
}

size_t CallerLine::output_pending() {
  send_carried();
  return carried_.size() + inner_->output_pending();
}

void CallerLine::discard_output() {
  // A character the caller's terminal has begun must be finished, or it
  // would swallow the next byte it gets.
  size_t keep = 0;
  while (keep < carried_.size() && utf8_continuation(carried_[keep])) ++keep;
  carried_.resize(keep);
  inner_->discard_output();
}

size_t CallerLine::read(uint8_t* buffer, size_t size) {
  CallerTerminal& terminal = caller_terminal();
  if (terminal.collect_reports_until_ms != 0 && clock().coarse_ms() >= terminal.collect_reports_until_ms) {
    terminal.collect_reports_until_ms = 0;
  }
  const bool collecting = terminal.collect_reports_until_ms != 0;
  const bool utf8 = terminal.charset == CallerCharset::kUtf8;
  if (!collecting && !utf8 && keys_.empty() && !reports_.holding()) return inner_->read(buffer, size);

  if (keys_.size() < size) {
    uint8_t incoming[kPiece];
    const size_t got = inner_->read(incoming, std::min(size - keys_.size(), sizeof incoming));
    raw_.clear();
    if (collecting) {
      PositionReportFilter::Report last{terminal.report_row, terminal.report_column};
      reports_.filter(incoming, got, &raw_, &last, &terminal.position_reports);
      terminal.report_row = last.row;
      terminal.report_column = last.column;
    } else {
      reports_.release(&raw_);  // collection is over: what was kept is typed
      raw_.append(reinterpret_cast<const char*>(incoming), got);
    }
    if (utf8) {
      decoder_.decode(reinterpret_cast<const uint8_t*>(raw_.data()), raw_.size(), &keys_);
    } else {
      keys_ += raw_;
    }
  }
  const size_t count = std::min(size, keys_.size());
  std::memcpy(buffer, keys_.data(), count);
  keys_.erase(0, count);
  return count;
}

void CallerLine::discard_input() {
  keys_.clear();
  inner_->discard_input();
}

void CallerLine::lend_to_child() {
  send_carried();
  inner_->lend_to_child();
}

}  // namespace host
