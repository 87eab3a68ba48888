// The caller's line: the stage between the door's output and the line that
// carries it, where the caller's character set and terminal profile apply.
//
// Principles of operation. CallerLine wraps the line a COM port stands for
// and forwards everything to it, except that
//   - output goes through the OutputTranslator set up as caller_terminal()
//     says (UTF-8 glyphs, a clear that homes, a modern terminal's wrap);
//   - input from a UTF-8 caller is decoded to code page 437, and while the
//     door collects cursor position reports they are taken out of the input
//     before anything else sees it.
// Everything above the line (both port drivers, the kernel, display files)
// keeps speaking code page 437. write() keeps its meaning of "bytes taken"
// and nothing is held here: a line that takes nothing of a block gets
// nothing of it (the writer, the paced line, keeps it all); the block is
// translated in pieces that gather into one write of up to the line's
// batch; the line may take part of the pieces that went as they were (code
// page 437 to a PC terminal, with no clear in them), as it would without
// this stage; and once the line has taken part of a piece's translation,
// the rest of the block goes to it whole
// (Line::write_all), so a character is never cut and the writer is not
// made to wait for bytes it has handed on. The line's queue thus holds at
// most one writer's block beyond its limit.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "host/line.h"
#include "host/output_translator.h"
#include "host/position_reports.h"
#include "host/utf8_input.h"

namespace host {

class CallerLine : public Line {
 public:
  // `inner` is kept alive by the caller or owned, as the constructor says.
  explicit CallerLine(std::unique_ptr<Line> owned);
  explicit CallerLine(Line* inner);

  size_t read(uint8_t* buffer, size_t size) override;
  size_t write(const uint8_t* data, size_t size) override;
  size_t output_pending() override { return inner_->output_pending(); }
  size_t output_unconfirmed() override { return inner_->output_unconfirmed(); }
  void discard_output() override { inner_->discard_output(); }
  void discard_input() override;
  bool carrier() override { return inner_->carrier(); }
  void set_dtr(bool on) override { inner_->set_dtr(on); }
  void set_rts(bool on) override { inner_->set_rts(on); }
  bool cts() override { return inner_->cts(); }
  void set_rate(uint32_t bits_per_second) override { inner_->set_rate(bits_per_second); }
  int wait_fd() override { return inner_->wait_fd(); }
  int child_fd() override { return inner_->child_fd(); }
  void lend_to_child() override { inner_->lend_to_child(); }
  void take_back_from_child() override { inner_->take_back_from_child(); }
  const std::string& name() const override { return inner_->name(); }
  size_t batch_size() const override { return inner_->batch_size(); }

  // Door bytes translated at a time.
  static constexpr size_t kPiece = 4096;

 private:
  size_t write_translated(const uint8_t* data, size_t size);
  size_t taken_before_cut(const uint8_t* data, size_t start, size_t end, const OutputTranslator& before,
                          size_t sent);

  std::unique_ptr<Line> owned_;
  Line* inner_;
  OutputTranslator translator_;
  // A piece translated again after a cut, to find where the cut fell.
  std::array<char, kPiece * OutputTranslator::kMaxExpansion> wire_;
  // A run translated for the wire: up to the line's batch, one write.
  std::unique_ptr<char[]> run_;
  size_t run_room_ = 0;
  PositionReportFilter reports_;
  Utf8InputDecoder decoder_;
  std::string keys_;  // decoded keys the caller has not read yet
  std::string raw_;   // input after the report filter
  bool refused_ = false;  // the last write was not taken whole
};

}  // namespace host
