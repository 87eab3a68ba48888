// Takes the notes every layer says (host/notes.h) as the log would, for a
// test to read; the notes are reset before and after.
#pragma once

#include <string>
#include <vector>

#include "host/notes.h"

namespace notes_test {

inline std::vector<std::string>& recorded_notes() {
  static std::vector<std::string> notes;
  return notes;
}

inline void record_note(const char* text) { recorded_notes().emplace_back(text); }

class NoteRecorder {
 public:
  NoteRecorder() { start(); }
  ~NoteRecorder() { host::reset_notes(); }
  NoteRecorder(const NoteRecorder&) = delete;
  NoteRecorder& operator=(const NoteRecorder&) = delete;

  // Forgets what was said.
  void start() {
    host::reset_notes();
    recorded_notes().clear();
    host::set_note_log(record_note);
  }
  const std::vector<std::string>& notes() const { return recorded_notes(); }
  bool holds(const std::string& words) const {
    for (const std::string& note : notes())
      if (note.find(words) != std::string::npos) return true;
    return false;
  }
};

}  // namespace notes_test
