/*
 * A ring of key codes that asks the console for more only when it is empty.
 */
#include "host/keyboard.h"

#include "host/console.h"
#include "host/host.h"
#include "host/idle.h"

namespace host {

bool BiosKeyboard::key_waiting(uint16_t* key) {
  if (count_ == 0) console().poll_keys(*this);
  if (count_ == 0) return false;
  *key = keys_[tail_];
  return true;
}

uint16_t BiosKeyboard::read_key() {
  uint16_t key = 0;
  while (!key_waiting(&key)) idle().wait(kUntilDue);
  // key_waiting only copied the key; this removes it.
  take(&key);
  return key;
}

bool BiosKeyboard::push(uint16_t key) {
  if (full()) return false;
  keys_[head_] = key;
  // Index 14 wraps to 0; count_ tells full from empty, since head_ equals tail_ in both.
  head_ = (head_ + 1) % kCapacity;
  ++count_;
  return true;
}

bool BiosKeyboard::take(uint16_t* key) {
  if (count_ == 0) return false;
  *key = keys_[tail_];
  tail_ = (tail_ + 1) % kCapacity;
  --count_;
  return true;
}

}  // namespace host
