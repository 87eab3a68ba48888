// The caller's script: what a caller without a terminal does, for tests and
// for trying a door unattended.
//
// A script is lines of
//   expect TEXT     wait until the door has sent TEXT (since the last match)
//   send TEXT       type TEXT
//   wait SECONDS    do nothing for a while (fractions allowed)
//   timeout SECONDS how long each later expect may wait (default 30)
//   hangup          drop the line
// Blank lines and lines starting with '#' are skipped. TEXT takes escapes:
// \r Enter, \n line feed, \e Esc, \t Tab, \\ a backslash, \xHH any byte.
// --keys TEXT is the one-line script "send TEXT".
//
// Offers: ScriptStep, unescape, parse_script, CallerScript
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kestrix_run {

struct ScriptStep {
  enum class Kind { kExpect, kSend, kWait, kTimeout, kHangUp };
  Kind kind;
  std::string text;     // expect, send
  double seconds = 0;   // wait, timeout
};

// False with *error naming the fault when an escape is broken.
bool unescape(const std::string& text, std::string* bytes, std::string* error);
// False with *error naming the line at fault.
bool parse_script(const std::string& text, std::vector<ScriptStep>* steps, std::string* error);

// Runs the steps against the door's output as it arrives.
class CallerScript {
 public:
  explicit CallerScript(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}

  // What the door sent (as the caller's terminal shows it).
  void seen(const std::string& text);
  // Moves on as far as it can at `now` (seconds on a steady clock):
  // appends what to type to *typed, sets *hang_up when the script drops
  // the line. Returns the time it next needs looking at, or a negative
  // value when only output can move it on.
  double advance(double now, std::string* typed, bool* hang_up);
  bool done() const { return next_ >= steps_.size(); }
  // Set when an expect waited in vain: which text, for the report.
  const std::string& failed_expect() const { return failed_; }

 private:
  std::vector<ScriptStep> steps_;
  size_t next_ = 0;
  std::string output_;       // since the last match
  double step_started_ = -1;  // when the current expect or wait began
  double expect_limit_ = 30;
  std::string failed_;
};

}  // namespace kestrix_run
