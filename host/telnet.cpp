#include "host/telnet.h"

#include <algorithm>

namespace host {
namespace {

using namespace telnet;

// The options we agree to, by side. Echo is ours only: two echoing ends
// would bounce every key between them.
constexpr uint8_t kLocalOptions[] = {kBinary, kEcho, kSuppressGoAhead};
constexpr uint8_t kRemoteOptions[] = {kBinary, kSuppressGoAhead};

template <size_t N>
bool listed(const uint8_t (&options)[N], uint8_t option) {
  return std::find(std::begin(options), std::end(options), option) != std::end(options);
}

}  // namespace

void TelnetFilter::greet(std::vector<uint8_t>* replies) {
  static constexpr struct {
    uint8_t verb;
    uint8_t option;
  } kOpening[] = {{kWill, kEcho}, {kWill, kSuppressGoAhead}, {kDo, kSuppressGoAhead}};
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
        if (byte == kIac) state_ = State::kSubCommand;
        break;
      case State::kSubCommand:
        if (byte == kSe) {
          state_ = State::kData;
        } else if (byte == kIac) {
          state_ = State::kSub;  // an escaped 0xFF inside the subnegotiation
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
  const bool supported = remote ? listed(kRemoteOptions, option) : listed(kLocalOptions, option);
  const uint8_t agree = remote ? kDo : kWill;
  const uint8_t refuse = remote ? kDont : kWont;

  if (on) {
    if (side == kYes) return;
    if (side == kWantYes) {
      side = kYes;  // the answer to our own request
      return;
    }
    if (supported) {
      side = kYes;
      send(agree, option, replies);
    } else if (!refused) {
      refused = true;
      send(refuse, option, replies);
    }
    return;
  }
  // WONT or DONT: always honoured.
  if (side == kYes) send(refuse, option, replies);
  side = kNo;
}

void TelnetFilter::send(uint8_t verb, uint8_t option, std::vector<uint8_t>* replies) {
  replies->insert(replies->end(), {kIac, verb, option});
}

void TelnetFilter::escape(const uint8_t* data, size_t size, std::vector<uint8_t>* wire) {
  for (size_t i = 0; i < size; ++i) {
    wire->push_back(data[i]);
    if (data[i] == kIac) wire->push_back(kIac);
  }
}

TelnetOutputTracker::State TelnetOutputTracker::step(State state, uint8_t byte) {
  switch (state) {
    case kData:
      return byte == kIac ? kAfterIac : kData;
    case kAfterIac:
      return byte >= kWill && byte <= kDont ? kAfterVerb : kData;
    case kAfterVerb:
      return kData;
  }
  return kData;
}

void TelnetOutputTracker::sent(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) state_ = step(state_, bytes[i]);
}

size_t TelnetOutputTracker::unfinished(const uint8_t* queued, size_t size) const {
  State state = state_;
  size_t needed = 0;
  while (state != kData && needed < size) state = step(state, queued[needed++]);
  return needed;
}

}  // namespace host
