#include "host/caller_line.h"

#include <algorithm>
#include <cstring>

#include "host/caller_terminal.h"
#include "host/clock.h"
#include "host/host.h"

namespace host {
namespace {

}  // namespace

CallerLine::CallerLine(std::unique_ptr<Line> owned) : owned_(std::move(owned)), inner_(owned_.get()) {}

CallerLine::CallerLine(Line* inner) : inner_(inner) {}

size_t CallerLine::write(const uint8_t* data, size_t size) {
  const CallerTerminal& terminal = caller_terminal();
  translator_.set_charset(terminal.charset);
  translator_.set_profile(terminal.profile);
  translator_.set_ansi(terminal.ansi);
  bool full = false;  // the line took part of a piece: the rest goes whole
  for (size_t taken = 0; taken < size;) {
    const size_t piece = std::min(size - taken, kPiece);
    const OutputTranslator before = translator_;
    const size_t length = translator_.translate(data + taken, piece, wire_.data());
    // Most pieces for a PC terminal go as they are: the line may take part
    // of those, as it would without this stage.
    const bool unchanged = length == piece;
    const auto* wire = unchanged ? data + taken : reinterpret_cast<const uint8_t*>(wire_.data());
    if (full) {
      inner_->write_all(wire, length);
    } else if (const size_t sent = inner_->write(wire, length); sent == 0) {
      translator_ = before;  // nothing of it went: the writer keeps it all
      return taken;
    } else if (sent < length && unchanged) {
      translator_ = before;  // the writer keeps the rest: only what went counts
      translator_.translate(data + taken, sent, wire_.data());
      return taken + sent;
    } else if (sent < length) {
      inner_->write_all(wire + sent, length - sent);
      full = true;
    }
    taken += piece;
  }
  return size;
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


}  // namespace host
