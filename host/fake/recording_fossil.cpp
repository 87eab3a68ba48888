/*
 * Plays the driver from answers a test prepares. call() copies the registers into a record, stores
 * it, runs the hook and then writes the answer to AX. log() and calls_of() later read those stored
 * records.
 */
#include "host/fake/recording_fossil.h"

#include <algorithm>
#include <cstdio>

namespace host::fake {

void RecordingFossil::call(FossilRegisters& registers) {
  // Split before the answer overwrites AX: 0x0B41 gives function 0B and al 41.
  FossilCall made{static_cast<uint8_t>(registers.ax >> 8), static_cast<uint8_t>(registers.ax & 0xFF),
                  registers.bx, registers.cx, registers.dx, {}};
  if (made.function == 0x19 && registers.es_di != nullptr) {
    made.block.assign(registers.es_di, registers.es_di + registers.cx);
  }
  // Stored first, so the hook finds this call in `calls`; the hook gets the local copy, which
  // stays valid if a nested call grows the vector.
  calls.push_back(made);
  if (on_call) on_call(made);

  switch (made.function) {
    case 0x02:
      registers.ax = incoming.empty() ? 0 : incoming.front();
      if (!incoming.empty()) incoming.pop_front();
      break;
    case 0x03:
      registers.ax = status;
      break;
    case 0x04:
      registers.ax = init_answer;
      break;
    case 0x0B: {
      const uint16_t taken = byte_answers.empty() ? 1 : byte_answers.front();
      if (!byte_answers.empty()) byte_answers.pop_front();
      if (taken != 0) sent.push_back(made.al);
      registers.ax = taken;
      break;
    }
    case 0x19: {
      uint16_t taken = block_takes.empty() ? registers.cx : block_takes.front();
      if (!block_takes.empty()) block_takes.pop_front();
      // Keeps the copy below inside the block: a scripted 10 against 4 offered bytes takes 4, and
      // a null ES:DI takes 0.
      taken = std::min<uint16_t>(taken, static_cast<uint16_t>(made.block.size()));
      sent.insert(sent.end(), made.block.begin(), made.block.begin() + taken);
      registers.ax = taken;
      break;
    }
    default:
      break;
  }
}

std::vector<std::string> RecordingFossil::log() const {
  std::vector<std::string> lines;
  for (const FossilCall& made : calls) {
    char line[8];
    std::snprintf(line, sizeof line, "%02X:%02X", made.function, made.al);
    lines.emplace_back(line);
  }
  return lines;
}

std::vector<FossilCall> RecordingFossil::calls_of(uint8_t function) const {
  std::vector<FossilCall> found;
  for (const FossilCall& made : calls) {
    if (made.function == function) found.push_back(made);
  }
  return found;
}

}  // namespace host::fake
