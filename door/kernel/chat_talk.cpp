// kx_chat: the sysop and the caller type to each other on one shared screen.
//
// Every key either side types is written to both screens, the sysop's in
// chat_sysop_colour and the caller's in chat_caller_colour, with word wrap
// at the right margin: the character that would go past column 76 moves the
// word being typed to the next line. The chat runs until chat_active is
// cleared (the chat key or ESC on the local keyboard, or a hook); the
// kernel keeps running inside it, so carrier loss and the other sysop keys
// still act, but the minute clock is held so that chat time is free.
#include <memory>
#include <new>

#include "door/base/base.h"
#include "door/base/library_state.h"
#include "door/base/upward.h"
#include "door/com/com.h"
#include "door/kernel/chat.h"
#include "door/kernel/chat_internal.h"
#include "door/kernel/kernel.h"
#include "door/kernel/kernel_internal.h"
#include "door/plat/plat.h"
#include "door/term/input.h"
#include "door/term/input_buffer.h"
#include "door/term/output.h"
#include "host/clock.h"
#include "host/host.h"
#include "kestrix/control.h"

namespace kestrix::chat {
namespace {

constexpr size_t kWorkBufferSize = 160;
constexpr size_t kWordBufferSize = 79;
constexpr int kLongestWord = 70;   // a longer word is not carried to the next line
constexpr int kLastColumn = 75;    // 0-based: the 76th character wraps
constexpr int64_t kMinuteSeconds = 60;
constexpr int kLogChatStart = 9;
constexpr int kLogChatEnd = 10;

void log_event(int index) {
  if (log_event_hook) log_event_hook(index);
}

// The line being typed: the word in progress and the output column.
class ChatLine {
 public:
  explicit ChatLine(char* work) : work_(work) {}

  void type(uint8_t key) {
    kx_write_char(key);
    if (key == ' ') {
      length_ = 0;
    } else if (length_ < kLongestWord) {
      word_[length_++] = static_cast<char>(key);
    }
    if (column_ < kLastColumn) {
      ++column_;
    } else {
      wrap();
    }
  }

  void rub_out() {
    kx_write_text("\b \b");
    if (length_ > 0) --length_;
    if (column_ > 0) --column_;
  }

  void new_line() {
    kx_write_text("\n\r");
    length_ = 0;
    column_ = 0;
  }

 private:
  // The word so far is rubbed out on this line and written again at the
  // start of the next; after a blank, or for a word too long to carry, the
  // line simply ends.
  void wrap() {
    if (length_ >= 1 && length_ < kLongestWord) {
      size_t at = 0;
      for (int i = 0; i < length_; ++i) work_[at++] = '\b';
      for (int i = 0; i < length_; ++i) work_[at++] = ' ';
      work_[at++] = '\n';
      work_[at++] = '\r';
      work_[at] = '\0';
      kx_write_text(work_);
      kx_write_block(word_, static_cast<int16_t>(length_), 1);
      column_ = length_;
    } else {
      kx_write_text("\n\r");
      column_ = 0;
    }
    length_ = 0;
  }

  char* work_;
  char word_[kWordBufferSize] = {};
  int length_ = 0;
  int column_ = 0;
};
// The rub-out (backspaces, blanks, LF CR and a NUL) must fit the work buffer.
static_assert(2 * (kLongestWord - 1) + 3 <= static_cast<int>(kWorkBufferSize));

// Each side's keys come in its own colour.
class Speaker {
 public:
  Speaker() { kx_set_colour(kx_control.chat_sysop_colour); }
  void follow(uint8_t source) {
    if (source == side_) return;
    side_ = source;
    kx_set_colour(side_ == kKeyFromLocal ? kx_control.chat_sysop_colour
                                         : kx_control.chat_caller_colour);
  }

 private:
  uint8_t side_ = kKeyFromLocal;
};

void talk(char* work) {
  ChatLine line(work);
  Speaker speaker;
  if (kx_control.chat_start_text) kx_write_text(kx_control.chat_start_text);
  log_event(kLogChatStart);

  while (kx_control.chat_active) {
    // Held a minute ahead, the kernel never takes a minute during a chat.
    next_minute_time = host::clock().seconds() + kMinuteSeconds;
    const uint32_t pass_began = host::clock().ticks();
    const uint8_t key = kx_read_key(0);
    speaker.follow(kernel::kernel_state.last_key_source);
    if (key >= ' ') {
      line.type(key);
    } else if (key == kBackspace) {
      line.rub_out();
      continue;
    } else if (key == kCarriageReturn) {
      line.new_line();
      continue;
    }
    // An idle pass gives the processor away, so that a chat waiting for
    // either side costs no CPU; so does a pass that took a clock tick. Not
    // once the step has ended the chat (ESC or the chat key): nothing
    // would wake the wait for that, and the caller would wait for the end.
    if (!kx_control.chat_active) break;
    if (key == 0 || host::clock().ticks() != pass_began) kestrix::release_time_slice();
  }
}

}  // namespace
}  // namespace kestrix::chat

using namespace kestrix;

void kx_chat() {
  const kestrix::PublicOperation operation;
  std::unique_ptr<char[]> work(new (std::nothrow) char[chat::kWorkBufferSize]);
  if (!work) {
    kx_control.last_error = KX_ERR_NO_MEMORY;
    return;
  }
  kx_control.chat_active = 1;
  ensure_session();
  const int16_t remembered = kx_control.current_attribute;
  chat::page_answered = true;
  kx_control.caller_wants_chat = 0;
  kernel::kernel_state.minute_passed = true;  // the status line drops [Want-Chat] now
  kx_poll();

  kernel::run_application_hook(kx_control.before_chat_hook);
  if (!kx_control.chat_active) return;

  chat::talk(work.get());

  kx_set_colour(kx_control.chat_sysop_colour);
  if (kx_control.chat_end_text) kx_write_text(kx_control.chat_end_text);
  kernel::run_application_hook(kx_control.after_chat_hook);
  chat::log_event(chat::kLogChatEnd);
  kx_set_colour(remembered);
}
