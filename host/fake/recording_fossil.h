// A FOSSIL driver for tests: records every INT 14h call with its registers
// and answers as the test sets.
//
// Answers: function 04h gives `init_answer` (0x1954 says "a driver serves
// the port"; anything else, as if none were loaded); 03h gives `status`;
// 02h takes the next of `incoming` (0 once it is empty); 0Bh takes the byte
// unless the next of `byte_answers` is 0; 19h takes the next of
// `block_takes` bytes (the whole block once it is empty). Every byte taken
// is appended to `sent`. Other functions leave the registers alone.
// `on_call`, when set, runs after each call is recorded and before it is
// answered, so a test can interleave its own events with the driver's.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/fossil.h"

namespace host::fake {

struct FossilCall {
  uint8_t function;            // AH
  uint8_t al;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
  std::vector<uint8_t> block;  // 19h: the CX bytes offered at ES:DI
};

class RecordingFossil : public Fossil {
 public:
  void call(FossilRegisters& registers) override;

  // "AH:AL" of each call in order, in hex ("04:00", "0F:02", "00:E3").
  std::vector<std::string> log() const;
  // The calls of one function.
  std::vector<FossilCall> calls_of(uint8_t function) const;

  uint16_t init_answer = 0x1954;
  // AH bit 0 input available, bit 5 room, bit 6 output empty; AL bit 7
  // carrier, bit 3 always set.
  uint16_t status = 0x6088;
  std::deque<uint8_t> incoming;
  std::deque<uint16_t> byte_answers;
  std::deque<uint16_t> block_takes;
  std::function<void(const FossilCall&)> on_call;

  std::vector<FossilCall> calls;
  std::vector<uint8_t> sent;
};

}  // namespace host::fake
