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
  const size_t taken = write_translated(data, size);
  refused_ = taken < size;
  return taken;
}

size_t CallerLine::write_translated(const uint8_t* data, size_t size) {
  const CallerTerminal& terminal = caller_terminal();
  translator_.set_charset(terminal.charset);
  translator_.set_profile(terminal.profile);
  translator_.set_ansi(terminal.ansi);
  // The block is translated a piece at a time into runs of up to the line's
  // batch, each one write. After a refusal a run is one piece, so a line
  // that is still full costs no more translation than that piece.
  const size_t run_limit = refused_ ? kPiece : std::max(kPiece, inner_->batch_size());
  const size_t room = (run_limit + kPiece) * OutputTranslator::kMaxExpansion;
  if (run_room_ < room) {
    run_.reset(new char[room]);  // pages are touched only as runs fill them
    run_room_ = room;
  }
  const auto* run = reinterpret_cast<const uint8_t*>(run_.get());
  bool full = false;  // the line took part of a piece's translation: the rest goes whole
  size_t taken = 0;
  while (taken < size) {
    const size_t run_start = taken;
    const OutputTranslator run_before = translator_;
    size_t length = 0;
    while (taken < size && taken - run_start < run_limit) {
      const size_t piece = std::min(size - taken, kPiece);
      length += translator_.translate(data + taken, piece, run_.get() + length);
      taken += piece;
    }
    if (full) {
      inner_->write_all(run, length);
      continue;
    }
    const size_t sent = inner_->write(run, length);
    if (sent == length) continue;
    if (sent == 0) {
      translator_ = run_before;  // nothing of it went: the writer keeps the run
      return run_start;
    }
    const size_t stop = taken_before_cut(data, run_start, taken, run_before, sent);
    if (stop != taken) return stop;
    // The cut fell inside a translated piece: the rest goes whole.
    inner_->write_all(run + sent, length - sent);
    full = true;
  }
  return size;
}

// The line took `sent` bytes of the run translated from data[start, end).
// Where the cut falls in a piece that went as it was (or between pieces),
// the writer keeps the rest: the translator goes back to the cut and the
// bytes taken end there. Inside a translated piece a character may be cut,
// so the run counts as taken (returns `end`, translator as after it).
size_t CallerLine::taken_before_cut(const uint8_t* data, size_t start, size_t end, const OutputTranslator& before,
                                    size_t sent) {
  const OutputTranslator after = translator_;
  translator_ = before;
  size_t wire = 0;
  for (size_t at = start; at < end;) {
    const size_t piece = std::min(end - at, kPiece);
    const OutputTranslator piece_before = translator_;
    const size_t length = translator_.translate(data + at, piece, wire_.data());
    if (sent < wire + length) {
      translator_ = piece_before;
      if (sent == wire) return at;
      if (length != piece) break;
      translator_.translate(data + at, sent - wire, wire_.data());
      return at + (sent - wire);
    }
    wire += length;
    at += piece;
  }
  translator_ = after;
  return end;
}

size_t CallerLine::read(uint8_t* buffer, size_t size) {
  CallerTerminal& terminal = caller_terminal();
  if (terminal.collect_reports_until_ms != 0 && clock().coarse_ms() >= terminal.collect_reports_until_ms) {
    terminal.collect_reports_until_ms = 0;
  }
  const bool collecting = terminal.collect_reports_until_ms != 0;
  const bool utf8 = terminal.charset == CallerCharset::kUtf8;
  // The direct path has to wait until queued keys and held report bytes are gone, or newer input
  // would overtake them.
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
  // Released report bytes can make the queue longer than the request; the excess stays for the
  // next read.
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
