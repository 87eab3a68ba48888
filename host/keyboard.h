// Keyboard: the BIOS keyboard service (INT 16h functions 00h and 01h).
//
// A key is a 16-bit code: scan code in the high byte, character in the low
// byte (0 for Alt combinations, cursor and function keys). Like the BIOS
// buffer the queue holds 15 keys; the console stops reading the terminal
// while the queue is full, so keys wait in the terminal instead of being
// lost.
#pragma once

#include <array>
#include <cstdint>

namespace host {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // 01h: true with the next key in *key (left in the queue) when one waits.
  virtual bool key_waiting(uint16_t* key) = 0;
  // 00h: the next key, waiting for one (in the idle wait) when none is there.
  virtual uint16_t read_key() = 0;
  // Called by the console (and tests) for each decoded key; false when full.
  virtual bool push(uint16_t key) = 0;
  virtual bool full() const = 0;
  virtual void flush() = 0;
  // True when a key waits in the queue itself, without asking the console
  // for new ones: cheap enough for every kernel step. A queue that cannot
  // tell says what key_waiting says.
  virtual bool holds_keys() {
    uint16_t key = 0;
    return key_waiting(&key);
  }
};

// The BIOS queue itself. key_waiting and read_key first let the console
// deliver what the sysop has typed.
class BiosKeyboard : public Keyboard {
 public:
  static constexpr int kCapacity = 15;
  bool key_waiting(uint16_t* key) override;
  uint16_t read_key() override;
  bool push(uint16_t key) override;
  bool full() const override { return count_ == kCapacity; }
  void flush() override { head_ = tail_ = count_ = 0; }
  bool holds_keys() override { return count_ != 0; }

 private:
  bool take(uint16_t* key);
  std::array<uint16_t, kCapacity> keys_{};
  int head_ = 0;
  int tail_ = 0;
  int count_ = 0;
};

}  // namespace host
