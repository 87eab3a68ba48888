#include "host/telnet.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

using namespace telnet;

// The options we agree to, by side. Echo is ours only: two echoing ends
// would bounce every key between them. The window size and terminal type
// are the client's to tell.
constexpr uint8_t kLocalOptions[] = {kBinary, kEcho, kSuppressGoAhead};
constexpr uint8_t kRemoteOptions[] = {kBinary, kSuppressGoAhead, kWindowSize, kTerminalType};

// How many of the client's own changes to one side of an option are
// answered: turning it on and turning it off, once each.
constexpr uint8_t kAnsweredChanges = 2;

template <size_t N>
bool listed(const uint8_t (&options)[N], uint8_t option) {
  return std::find(std::begin(options), std::end(options), option) != std::end(options);
}

}  // namespace

void TelnetFilter::greet(std::vector<uint8_t>* replies) {
  static constexpr struct {
    uint8_t verb;
    uint8_t option;
  } kOpening[] = {{kWill, kEcho},   {kWill, kSuppressGoAhead}, {kDo, kSuppressGoAhead}, {kWill, kBinary},
                  {kDo, kBinary},    {kDo, kWindowSize},        {kDo, kTerminalType}};
  for (const auto& request : kOpening) {
    OptionState& state = options_[request.option];
    Side& side = request.verb == kWill ? state.local : state.remote;
    if (side != kNo) continue;
    side = kWantYes;
    send(request.verb, request.option, replies);
  }
}

size_t TelnetFilter::receive(const uint8_t* input, size_t size, uint8_t* data,
                             std::vector<uint8_t>* replies) {
  size_t out = 0;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = input[i];
    switch (state_) {
      case State::kData:
        if (byte == kIac) {
          state_ = State::kCommand;
        } else if (after_cr_ && (byte == 0 || byte == '\n')) {
          after_cr_ = false;  // the second half of the client's Enter
        } else {
          after_cr_ = byte == '\r';
          data[out++] = byte;
        }
        break;
      case State::kCommand:
        if (byte == kIac) {
          after_cr_ = false;
          data[out++] = kIac;
          state_ = State::kData;
        } else {
          command(byte);
        }
        break;
      case State::kOption:
        negotiate(verb_, byte, replies);
        state_ = State::kData;
        break;
      case State::kSub:
        if (byte == kIac) {
          state_ = State::kSubCommand;
        } else if (sub_length_ < kSubMax) {
          sub_[sub_length_++] = byte;
        }
        break;
      case State::kSubCommand:
        if (byte == kSe) {
          state_ = State::kData;
          subnegotiation();
        } else if (byte == kIac) {
          state_ = State::kSub;  // an escaped 0xFF inside the subnegotiation
          if (sub_length_ < kSubMax) sub_[sub_length_++] = kIac;
        } else {
          // A client that never closes its subnegotiation must not swallow
          // the rest of the session: any other command ends it.
          command(byte);
        }
        break;
    }
  }
  return out;
}

void TelnetFilter::command(uint8_t byte) {
  switch (byte) {
    case kWill:
    case kWont:
    case kDo:
    case kDont:
      verb_ = byte;
      state_ = State::kOption;
      break;
    case kSb:
      state_ = State::kSub;
      sub_length_ = 0;
      break;
    default:  // NOP, GA, AYT, BRK and the like carry nothing for a door
      state_ = State::kData;
      break;
  }
}

void TelnetFilter::negotiate(uint8_t verb, uint8_t option, std::vector<uint8_t>* replies) {
  OptionState& state = options_[option];
  const bool remote = verb == kWill || verb == kWont;
  const bool on = verb == kWill || verb == kDo;
  Side& side = remote ? state.remote : state.local;
  bool& refused = remote ? state.remote_refused : state.local_refused;
  uint8_t& changes = remote ? state.remote_changes : state.local_changes;
  const bool supported = remote ? listed(kRemoteOptions, option) : listed(kLocalOptions, option);
  const uint8_t agree = remote ? kDo : kWill;
  const uint8_t refuse = remote ? kDont : kWont;

  if (on) {
    if (side == kYes) return;
    if (side == kWantYes) {
      side = kYes;  // the answer to our own request
      if (remote) remote_turned_on(option, replies);
      return;
    }
    if (!supported) {
      if (!refused) {
        refused = true;
        send(refuse, option, replies);
      }
      return;
    }
    // A client that keeps flipping the option gets no more answers, and
    // the option stays off.
    if (changes >= kAnsweredChanges) return;
    ++changes;
    side = kYes;
    send(agree, option, replies);
    if (remote) remote_turned_on(option, replies);
    return;
  }
  // WONT or DONT: always honoured, answered while the client's changes
  // are still answered.
  if (side == kYes && changes < kAnsweredChanges) {
    ++changes;
    send(refuse, option, replies);
  }
  side = kNo;
}

void TelnetFilter::remote_turned_on(uint8_t option, std::vector<uint8_t>* replies) {
  if (option != kTerminalType || terminal_type_[0] != '\0') return;
  replies->insert(replies->end(), {kIac, kSb, kTerminalType, kSend, kIac, kSe});
}

void TelnetFilter::subnegotiation() {
  if (sub_length_ == 0) return;
  const uint8_t option = sub_[0];
  // Reports for an option the client has not agreed to change nothing.
  if (!remote_enabled(option)) return;
  if (option == kWindowSize && sub_length_ >= 5) {
    window_columns_ = static_cast<uint16_t>(sub_[1] << 8 | sub_[2]);
    window_rows_ = static_cast<uint16_t>(sub_[3] << 8 | sub_[4]);
    ++reports_;
  } else if (option == kTerminalType && sub_length_ >= 2 && sub_[1] == kIs) {
    size_t length = 0;
    for (size_t i = 2; i < sub_length_ && length < kTerminalTypeMax; ++i) {
      const uint8_t byte = sub_[i];
      if (byte < 0x21 || byte > 0x7E) continue;  // names are printable ASCII
      terminal_type_[length++] = static_cast<char>(byte);
    }
    terminal_type_[length] = '\0';
    ++reports_;
  }
}

bool TelnetFilter::settled() const {
  const OptionState& window = options_[kWindowSize];
  const OptionState& type = options_[kTerminalType];
  if (window.remote == kWantYes || type.remote == kWantYes) return false;
  return type.remote != kYes || terminal_type_[0] != '\0';
}

void TelnetFilter::send(uint8_t verb, uint8_t option, std::vector<uint8_t>* replies) {
  replies->insert(replies->end(), {kIac, verb, option});
}

// The bytes between two that need more go in one copy; where the next 0xFF
// and the next CR lie is looked up once each, not at every byte.
void TelnetFilter::escape(const uint8_t* data, size_t size, std::vector<uint8_t>* wire) const {
  const bool text_mode = !local_enabled(kBinary);
  const auto next = [data, size](uint8_t byte, size_t from) {
    const void* found = std::memchr(data + from, byte, size - from);
    return found != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(found) - data) : size;
  };
  size_t next_iac = next(kIac, 0);
  size_t next_cr = text_mode ? next('\r', 0) : size;
  size_t at = 0;
  while (at < size) {
    const size_t stop = std::min(next_iac, next_cr);
    wire->insert(wire->end(), data + at, data + stop);
    if (stop == size) return;
    wire->push_back(data[stop]);
    at = stop + 1;
    if (stop == next_iac) {
      wire->push_back(kIac);
      next_iac = next(kIac, at);
    } else {
      if (at == size || data[at] != '\n') wire->push_back(0);
      next_cr = next('\r', at);
    }
  }
}

TelnetOutputTracker::State TelnetOutputTracker::step(State state, uint8_t byte) {
  switch (state) {
    case kData:
      return byte == kIac ? kAfterIac : kData;
    case kAfterIac:
      if (byte == kSb) return kSub;
      return byte >= kWill && byte <= kDont ? kAfterVerb : kData;
    case kAfterVerb:
      return kData;
    case kSub:
      return byte == kIac ? kSubIac : kSub;
    case kSubIac:
      return byte == kSe ? kData : kSub;
  }
  return kData;
}

void TelnetOutputTracker::sent(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size;) {
    if (state_ == kData) {
      // Data changes nothing until the next IAC.
      const void* iac = std::memchr(bytes + i, kIac, size - i);
      if (iac == nullptr) return;
      i = static_cast<size_t>(static_cast<const uint8_t*>(iac) - bytes);
    }
    state_ = step(state_, bytes[i++]);
  }
}

size_t TelnetOutputTracker::unfinished(const uint8_t* queued, size_t size) const {
  State state = state_;
  size_t needed = 0;
  while (state != kData && needed < size) state = step(state, queued[needed++]);
  return needed;
}

}  // namespace host
