// The byte syntax of the emulator's golden scripts (tests/data/emulator),
// read the same way by every test that replays them: hex pairs (1b 5b) and
// quoted strings with \e \r \n \t \xNN and \ before any other character.
#pragma once

#include <cstdio>
#include <istream>
#include <string>

namespace emulator_script {

// A quoted string from `in` (the opening quote already read).
inline bool read_quoted(std::istream& in, std::string* out) {
  for (int c; (c = in.get()) != EOF;) {
    if (c == '"') return true;
    if (c != '\\') {
      out->push_back(static_cast<char>(c));
      continue;
    }
    switch (c = in.get()) {
      case 'e': out->push_back('\x1b'); break;
      case 'r': out->push_back('\r'); break;
      case 'n': out->push_back('\n'); break;
      case 't': out->push_back('\t'); break;
      case 'x': {
        char hex[3] = {static_cast<char>(in.get()), static_cast<char>(in.get()), '\0'};
        out->push_back(static_cast<char>(std::stoi(hex, nullptr, 16)));
        break;
      }
      default: out->push_back(static_cast<char>(c)); break;
    }
  }
  return false;
}

// The rest of the line as bytes: quoted strings and hex pairs.
inline bool read_bytes(std::istream& in, std::string* out) {
  for (;;) {
    in >> std::ws;
    const int c = in.peek();
    if (c == EOF) return true;
    if (c == '"') {
      in.get();
      if (!read_quoted(in, out)) return false;
      continue;
    }
    std::string hex;
    in >> hex;
    if (hex.size() != 2) return false;
    out->push_back(static_cast<char>(std::stoi(hex, nullptr, 16)));
  }
}

}  // namespace emulator_script
