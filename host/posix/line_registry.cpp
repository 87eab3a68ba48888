/*
 * Keeps one process-wide list of plain pointers to stream lines and passes the steps and questions
 * of the idle wait on to them in order of registration. The list owns nothing, so a line must be
 * unregistered before it is gone.
 */
#include "host/posix/line_registry.h"

#include <algorithm>

#include "host/posix/line_stream.h"

namespace host {
namespace {

// Never destroyed: lines may close from the exit list, after static
// destructors have begun.
std::vector<StreamLine*>& open_lines() {
  static auto* lines = new std::vector<StreamLine*>;
  return *lines;
}

}  // namespace

void register_line(StreamLine* line) { open_lines().push_back(line); }

void unregister_line(StreamLine* line) { std::erase(open_lines(), line); }

bool prepare_lines_for_wait(std::vector<pollfd>* watched) {
  bool drained = false;
  // `|=` evaluates its right side every time, so the remaining lines are prepared even after one
  // has drained.
  for (StreamLine* line : open_lines()) drained |= line->prepare_wait(watched);
  return drained;
}

void finish_lines_wait(const std::vector<pollfd>& watched) {
  for (StreamLine* line : open_lines()) line->finish_wait(watched);
}

bool any_line_needs_looking() {
  for (StreamLine* line : open_lines()) {
    if (line->carrier_needs_looking()) return true;
  }
  return false;
}

bool any_line_on(bool (*test)(int fd)) {
  for (StreamLine* line : open_lines()) {
    if (line->uses_descriptor(test)) return true;
  }
  return false;
}

}  // namespace host
