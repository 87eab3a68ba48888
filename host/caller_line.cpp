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
  // Most pieces for a PC terminal go as they are: they gather into a run
  // that goes in one write, up to the line's batch. After a refusal a run is
  // one piece, so a line that is still full costs no more translation than
  // that piece.
  const size_t run_limit = refused_ ? kPiece : std::max(kPiece, inner_->batch_size());
  bool full = false;  // the line took part of a piece: the rest goes whole
  size_t run_start = 0;
  OutputTranslator run_before = translator_;
  size_t taken = 0;
  while (taken < size) {
    const size_t piece = std::min(size - taken, kPiece);
    const OutputTranslator before = translator_;
    const size_t length = translator_.translate(data + taken, piece, wire_.data());
    const bool unchanged = length == piece;
    if (unchanged && taken + piece - run_start <= run_limit) {
      taken += piece;
      continue;
    }
    // The run so far goes before this piece.
    if (run_start < taken) {
      const size_t sent = send_run(data, run_start, taken, run_before, full);
      if (sent < taken) return sent;
    }
    if (unchanged) {
      // The piece starts the next run.
      run_start = taken;
      run_before = before;
      taken += piece;
      continue;
    }
    const auto* wire = reinterpret_cast<const uint8_t*>(wire_.data());
    if (full) {
      inner_->write_all(wire, length);
    } else if (const size_t sent = inner_->write(wire, length); sent == 0) {
      translator_ = before;  // nothing of it went: the writer keeps it all
      return taken;
    } else if (sent < length) {
      inner_->write_all(wire + sent, length - sent);
      full = true;
    }
    taken += piece;
    run_start = taken;
    run_before = translator_;
  }
  return run_start < taken ? send_run(data, run_start, taken, run_before, full) : size;
}

// The line may take part of a run, as it would without this stage; the
// writer keeps the rest, and the translator goes back to where the line
// stopped.
size_t CallerLine::send_run(const uint8_t* data, size_t start, size_t end, const OutputTranslator& before,
                            bool full) {
  if (full) {
    inner_->write_all(data + start, end - start);
    return end;
  }
  const size_t sent = inner_->write(data + start, end - start);
  if (sent == end - start) return end;
  translator_ = before;
  for (size_t done = 0; done < sent;) {
    const size_t piece = std::min(sent - done, kPiece);
    translator_.translate(data + start + done, piece, wire_.data());
    done += piece;
  }
  return start + sent;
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
