/*
 * Turns the text of a line into a LineDescription by table lookup: a row of kForms gives the kind,
 * the type of argument and whether options may follow. Options are cut off at the first comma and
 * parsed before the argument, so a bad option is reported ahead of a bad argument. The description
 * is reset first and filled step by step, so after a failure it may hold part of a result.
 */
#include "host/posix/line_description.h"

#include <charconv>
#include <climits>
#include <iterator>

namespace host {
namespace {

enum class Argument : uint8_t { kNone, kDescriptor, kHostPort, kPath };

// One row per form. `prefix` is matched at the start of the text; a form
// without argument must match the whole text.
struct Form {
  std::string_view prefix;
  LineKind kind;
  Argument argument;
  bool takes_options;  // ",telnet" and the like may follow the argument
  bool always_telnet;
};

// The two words must match whole and the other rows by prefix, so no text fits two rows. A
// relative path such as "dev/ttyS0" fits none.
constexpr Form kForms[] = {
    {"stdio", LineKind::kStdio, Argument::kNone, false, false},
    {"pty", LineKind::kPty, Argument::kNone, false, false},
    {"fd:", LineKind::kDescriptor, Argument::kDescriptor, true, false},
    {"connect:", LineKind::kConnect, Argument::kHostPort, true, false},
    {"listen:", LineKind::kListen, Argument::kHostPort, true, true},
    {"unix:", LineKind::kUnix, Argument::kPath, false, false},
    {"/", LineKind::kDevice, Argument::kPath, false, false},
};

enum class Option : uint8_t { kTelnet, kWait };

// The options after the argument: `name` whole, or `name` and a value
// when it ends in '='; `listen_only` ones belong to listen: lines.
struct OptionForm {
  std::string_view name;
  Option option;
  bool listen_only;
};

constexpr OptionForm kOptions[] = {
    {"telnet", Option::kTelnet, false},
    {"wait=", Option::kWait, true},
};

// A listen: line waits for its caller at most a day.
constexpr long kLongestCallerWaitSeconds = 86400;

// The result is false in every case, so that a caller can report and leave in one return
// statement.
bool fail(std::string_view text, const char* reason, std::string* error) {
  *error = "line \"";
  error->append(text);
  error->append("\": ");
  error->append(reason);
  return false;
}

// A plain decimal number (no sign, no spaces) within [low, high].
bool parse_number(std::string_view digits, long low, long high, long* value) {
  // Ten digits are enough for INT_MAX (2147483647), the largest bound passed in.
  if (digits.empty() || digits.size() > 10) return false;
  long parsed = 0;
  const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  // from_chars stops at the first character that is no digit: "23x" gives 23 with `end` short of
  // the text's end, and is refused here.
  if (status != std::errc() || end != digits.data() + digits.size()) return false;
  // from_chars accepts a minus sign, so without this test "-0" would pass as descriptor 0.
  if (digits.front() == '+' || digits.front() == '-') return false;
  if (parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

bool parse_host_port(std::string_view text, std::string_view argument, LineDescription* description,
                     std::string* error) {
  // The last colon divides host and port, so "[::1]:23" gives "[::1]" and "23".
  const size_t colon = argument.rfind(':');
  if (colon == std::string_view::npos) return fail(text, "expected HOST:PORT", error);
  std::string_view host = argument.substr(0, colon);
  const std::string_view port = argument.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return fail(text, "an IPv6 address needs brackets, as in [::1]:23", error);
  }
  // Reached by ":23" and also by "[]:23", where nothing is left inside the brackets.
  if (host.empty()) return fail(text, "the host is missing", error);
  long number = 0;
  if (!parse_number(port, 1, 65535, &number)) return fail(text, "the port must be a number from 1 to 65535", error);
  description->host.assign(host);
  description->port = static_cast<uint16_t>(number);
  return true;
}

// The comma-separated options; each may be given once.
bool parse_options(std::string_view text, std::string_view options, LineKind kind, LineDescription* description,
                   std::string* error) {
  bool seen[std::size(kOptions)] = {};
  for (;;) {
    const size_t comma = options.find(',');
    const std::string_view option = options.substr(0, comma);
    size_t row = 0;
    // A name ending in '=' is compared as a prefix, leaving the value for later; others must match
    // whole, so "telnet2" is unknown. `row` ends at the table's size when nothing fits.
    while (row < std::size(kOptions) && !(kOptions[row].name.ends_with('=') ? option.starts_with(kOptions[row].name)
                                                                              : option == kOptions[row].name))
      ++row;
    if (row == std::size(kOptions) || (kOptions[row].listen_only && kind != LineKind::kListen)) {
      return fail(text,
                  kind == LineKind::kListen ? "the options are \",telnet\" and \",wait=SECONDS\""
                                            : "the only option is \",telnet\"",
                  error);
    }
    // Repeats are tracked by row, not by text: "wait=5,wait=9" is refused although the values
    // differ.
    if (seen[row]) return fail(text, "an option is given twice", error);
    seen[row] = true;
    switch (kOptions[row].option) {
      case Option::kTelnet:
        description->telnet = true;
        break;
      case Option::kWait: {
        long seconds = 0;
        if (!parse_number(option.substr(kOptions[row].name.size()), 1, kLongestCallerWaitSeconds, &seconds))
          return fail(text, "the wait must be a number of seconds from 1 to 86400", error);
        description->caller_wait_seconds = static_cast<int>(seconds);
        break;
      }
    }
    if (comma == std::string_view::npos) return true;
    // After a trailing comma this leaves an empty option, which fits no row, so "fd:3,telnet,"
    // fails on the next round.
    options = options.substr(comma + 1);
  }
}

}  // namespace

bool parse_line_description(std::string_view text, LineDescription* description, std::string* error) {
  *description = LineDescription{};
  const Form* form = nullptr;
  for (const Form& candidate : kForms) {
    const bool whole = candidate.argument == Argument::kNone;
    if (whole ? text == candidate.prefix : text.starts_with(candidate.prefix)) {
      form = &candidate;
      break;
    }
  }
  if (!form) {
    // Only the choice of message is at stake here: "pty,telnet" is told that it takes no options,
    // while "ptyx" is an unknown kind.
    for (const Form& candidate : kForms) {
      if (candidate.argument == Argument::kNone && text.starts_with(candidate.prefix) &&
          text.substr(candidate.prefix.size()).starts_with(',')) {
        return fail(text, "this kind of line takes no options", error);
      }
    }
    if (text.empty()) return fail(text, "no line given", error);
    return fail(text, "unknown kind of line (stdio, fd:N, connect:HOST:PORT, unix:PATH, "
                      "listen:ADDR:PORT, pty or a device path)", error);
  }
  description->kind = form->kind;
  // A listen: line starts with telnet on, so ",telnet" is accepted there but changes nothing.
  description->telnet = form->always_telnet;

  // The "/" of a device is part of its path and stays; the other prefixes are dropped, so "fd:3"
  // leaves "3".
  std::string_view argument = text.substr(form->kind == LineKind::kDevice ? 0 : form->prefix.size());
  // Path forms skip this step, which keeps the commas in their paths.
  if (form->takes_options) {
    const size_t comma = argument.find(',');
    if (comma != std::string_view::npos) {
      if (!parse_options(text, argument.substr(comma + 1), form->kind, description, error)) return false;
      argument = argument.substr(0, comma);
    }
  }

  switch (form->argument) {
    case Argument::kNone:
      return true;
    case Argument::kDescriptor: {
      long fd = 0;
      if (!parse_number(argument, 0, INT_MAX, &fd)) return fail(text, "the descriptor is not a number", error);
      description->fd = static_cast<int>(fd);
      return true;
    }
    case Argument::kHostPort:
      return parse_host_port(text, argument, description, error);
    case Argument::kPath:
      if (argument.empty()) return fail(text, "the path is missing", error);
      // A C string ends at its first NUL, so such a path would name a different file once passed
      // to a system call.
      if (argument.find('\0') != std::string_view::npos) return fail(text, "the path holds a NUL byte", error);
      description->path.assign(argument);
      return true;
  }
  // Each case above returns, so this is reached only by a value outside the enum.
  return fail(text, "unknown kind of line", error);
}

}  // namespace host
