/*
 * Writes a BBS drop file by walking a table of lines. find_kind maps a key to its Kind;
 * dropfile_text passes each Line of that table to value, which fills it from the trial, the preset
 * and the time in the DropContext, and adds a line end; dropfile_name settles the file's name and
 * case. The tables are constant and nothing is kept between calls. Both functions need valid trial
 * and preset pointers for a known key, and give an empty string for an unknown one.
 */
#include "tools/kestrix-run/dropfile_layouts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>

namespace kestrix_run {
namespace {

// What a line holds, when it is not a literal.
enum class V {
  kLiteral,
  kComPort,       // COM1: (or COM1)
  kComName,       // COM1
  kRate,
  kRateLine,      // 38400 BAUD,N,8,1
  kNode,
  kName,
  kNameUpper,
  kFirstUpper,
  kLastUpper,
  kFirstName,
  kAlias,
  kAliasUpper,
  kCity,
  kHomePhone,
  kDataPhone,
  kPassword,
  kSecurity,
  kMinutes,
  kSeconds,
  kSecondsDecimal,  // "  3600.00"
  kDoorSysGraphics, // GR, NG or RIP
  kRows,
  kColumns,
  kRecord,
  kBirthDate,
  kNodeDir,
  kBoard,
  kSysop,
  kSysopFirst,
  kSysopLast,
  kSoftware,
  kToday,           // MM/DD/YY
  kClock,           // HH:MM
  kMinuteOfDay,
  kSecondOfDay,
  kDoor32Type,
  kDoor32Handle,
  kEmulation,       // 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP
  kAnsiDigit,       // 1 or 0
  kAnsiTrueFalse,
  kColourMono,
  kAnsiYesNo,
  kRipYesNo,
  kBbsdevComm,
  kBbsdevParameter,
  kLogoffTime,      // RFC 3339
  kAge,
};

// One line of a layout. text is read just for kLiteral; for other values it stays empty and
// value() supplies the content.
struct Line {
  V value;
  const char* text = "";
};
constexpr Line L(const char* text) { return {V::kLiteral, text}; }

// Readers find a field by its line number, so order and count matter: adding or dropping one entry
// shifts all after it. An empty literal holds the place of an empty line.
const Line kDoorSys[] = {
    {V::kComPort}, {V::kRate}, L("8"), {V::kNode}, {V::kRate}, L("Y"), L("N"), L("Y"), L("Y"), {V::kName},
    {V::kCity}, {V::kHomePhone}, {V::kDataPhone}, {V::kPassword}, {V::kSecurity}, L("1"), {V::kToday},
    {V::kSeconds}, {V::kMinutes}, {V::kDoorSysGraphics}, {V::kRows}, L("N"), L(""), L("0"), L("12/31/99"),
    {V::kRecord}, L("Z"), L("0"), L("0"), L("0"), L("9999"), {V::kBirthDate}, {V::kNodeDir}, {V::kNodeDir},
    {V::kSysop}, {V::kAlias}, L("00:00"), L("Y"), L("N"), L("Y"), L("7"), L("0"), {V::kToday}, {V::kClock},
    {V::kClock}, L("32767"), L("0"), L("0"), L("0"), L(""), L("0"), L("0"),
};
const Line kDoor32Sys[] = {
    {V::kDoor32Type}, {V::kDoor32Handle}, {V::kRate}, {V::kSoftware}, {V::kRecord}, {V::kName},
    {V::kAlias}, {V::kSecurity}, {V::kMinutes}, {V::kEmulation}, {V::kNode},
};
const Line kDorinfo[] = {
    {V::kBoard}, {V::kSysopFirst}, {V::kSysopLast}, {V::kComName}, {V::kRateLine}, L("0"), {V::kFirstUpper},
    {V::kLastUpper}, {V::kCity}, {V::kAnsiDigit}, {V::kSecurity}, {V::kMinutes}, L("-1"),
};
const Line kChainTxt[] = {
    {V::kRecord}, {V::kAlias}, {V::kName}, L(""), {V::kAge}, L("M"), L("0.00"), {V::kToday}, {V::kColumns},
    {V::kRows}, {V::kSecurity}, L("0"), L("0"), {V::kAnsiDigit}, L("1"), {V::kSecondsDecimal}, {V::kNodeDir},
    {V::kNodeDir}, L("DOOR.LOG"), {V::kRate}, L("1"), {V::kBoard}, {V::kSysop}, {V::kSecondOfDay}, L("0"),
    L("0"), L("0"), L("0"), L("0"), L("8N1"), {V::kRate}, {V::kNode},
};
// Holds both the second and the minute of the day, taken from the same context time, so the two
// agree.
const Line kSfdoorsDat[] = {
    {V::kRecord}, {V::kName}, {V::kPassword}, {V::kFirstName}, {V::kRate}, L("1"), {V::kMinutes},
    {V::kSecondOfDay}, {V::kNodeDir}, {V::kAnsiTrueFalse}, {V::kSecurity}, L("0"), L("0"), L("0"),
    {V::kMinuteOfDay}, L("0"), L("FALSE"), L("FALSE"), L("TRUE"), {V::kRate}, L("TRUE"), L("1"), L("1"),
    {V::kNode}, L("20"), L("0"), L("0"), L("0"), L("0"), L("0"), {V::kHomePhone}, {V::kCity}, L("0"),
};
const Line kCallinfoBbs[] = {
    {V::kName}, L("3"), {V::kCity}, {V::kSecurity}, {V::kMinutes}, {V::kColourMono}, {V::kPassword},
    {V::kRecord}, L("0"), {V::kClock}, L("0"), L("ABCD"), L("0"), L("0"), L("0"), L("0"), {V::kHomePhone},
    {V::kToday}, L("EXPERT"), L("N"), {V::kToday}, L("1"), {V::kRows}, L("1"), L("0"), L("0"), L("8N1"),
    L("REMOTE"), {V::kComName}, {V::kBirthDate}, {V::kRate},
};
const Line kBbsdevDrp[] = {
    L("1.0"), {V::kBbsdevComm}, {V::kBbsdevParameter}, {V::kAlias}, {V::kRecord}, {V::kColumns}, {V::kRows},
    {V::kAnsiYesNo}, {V::kRipYesNo}, L(""), {V::kLogoffTime}, L("IBM437"), L("en-US"), {V::kSoftware},
    {V::kBoard}, {V::kSysop}, {V::kSecurity}, {V::kNode}, L("N"),
};

// count comes from std::size of the table, as lines is a bare pointer that has lost the length.
// Keep the two in step when a table is added.
struct Kind {
  const char* key;
  const char* file_name;  // as the layout spells it; dorinfo's is made
  const Line* lines;
  size_t count;
  bool always_crlf;
};
const Kind kKinds[] = {
    {"door.sys", "DOOR.SYS", kDoorSys, std::size(kDoorSys), false},
    {"door32.sys", "door32.sys", kDoor32Sys, std::size(kDoor32Sys), false},
    {"dorinfo", "DORINFO1.DEF", kDorinfo, std::size(kDorinfo), false},
    {"chain.txt", "CHAIN.TXT", kChainTxt, std::size(kChainTxt), false},
    {"sfdoors.dat", "SFDOORS.DAT", kSfdoorsDat, std::size(kSfdoorsDat), false},
    {"callinfo.bbs", "CALLINFO.BBS", kCallinfoBbs, std::size(kCallinfoBbs), false},
    {"bbsdev.drp", "BBSDEV.DRP", kBbsdevDrp, std::size(kBbsdevDrp), true},
};

// Matches the key exactly, case included. The result points into kKinds, so it stays valid for the
// whole run.
const Kind* find_kind(const std::string& key) {
  for (const Kind& kind : kKinds)
    if (key == kind.key) return &kind;
  return nullptr;
}

std::string upper(std::string text) {
  // toupper needs a value in the unsigned char range; a plain char above 127 could arrive
  // negative.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string first_word(const std::string& name) { return name.substr(0, name.find(' ')); }
// Skips a run of blanks, so a double one leaves none in front: One Two Three gives Two Three, and
// a single word gives an empty string.
std::string after_first_word(const std::string& name) {
  const size_t blank = name.find(' ');
  const size_t rest = blank == std::string::npos ? std::string::npos : name.find_first_not_of(' ', blank);
  return rest == std::string::npos ? "" : name.substr(rest);
}

std::string strftime_text(const char* format, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// Years since the birth date (MM-DD-YY or MM/DD/YYYY), 0 when unreadable.
int age(const std::string& birth_date, std::time_t now) {
  int month = 0, day = 0, year = 0;
  // The set with an asterisk swallows one or more separators without storing them, so 3 means that
  // month, day and year were all read.
  if (std::sscanf(birth_date.c_str(), "%d%*[-/.]%d%*[-/.]%d", &month, &day, &year) != 3) return 0;
  std::tm local{};
  localtime_r(&now, &local);
  // A two-digit year goes to the latest century that does not put it in the future: in 2025, 70
  // would be 2070 and so becomes 1970, while 10 becomes 2010.
  if (year < 100) year += year + 2000 > local.tm_year + 1900 ? 1900 : 2000;
  int years = local.tm_year + 1900 - year;
  // One less until the birthday has come: with 05-17-70, the age on 1 March 2025 is 54, not 55.
  if (local.tm_mon + 1 < month || (local.tm_mon + 1 == month && local.tm_mday < day)) --years;
  return years < 0 ? 0 : years;
}

// Gives the text of one line, without its line end. Every enumerator has its case and there is no
// default, so a compiler can warn when a new V is left out.
std::string value(const Line& line, const DropContext& c) {
  const Caller& caller = c.trial->caller;
  const Board& board = c.trial->board;
  // Every emulation except kAscii counts as ANSI here, so the kRip test for the door.sys graphics
  // has to come first.
  const bool ansi = caller.emulation != Emulation::kAscii;
  switch (line.value) {
    case V::kLiteral: return line.text;
    case V::kComPort: return c.preset->com_colon ? "COM1:" : "COM1";
    case V::kComName: return "COM1";
    case V::kRate: return std::to_string(board.rate);
    case V::kRateLine: return std::to_string(board.rate) + " BAUD,N,8,1";
    case V::kNode: return std::to_string(board.node);
    case V::kName: return caller.name;
    case V::kNameUpper: return upper(caller.name);
    case V::kFirstUpper: return upper(first_word(caller.name));
    case V::kLastUpper: return upper(after_first_word(caller.name));
    case V::kFirstName: return first_word(caller.name);
    case V::kAlias: return caller.alias;
    case V::kAliasUpper: return upper(caller.alias);
    case V::kCity: return caller.city;
    case V::kHomePhone: return caller.home_phone;
    case V::kDataPhone: return caller.data_phone;
    case V::kPassword: return caller.password;
    case V::kSecurity: return std::to_string(caller.security);
    case V::kMinutes: return std::to_string(caller.minutes);
    case V::kSeconds: return std::to_string(caller.minutes * 60L);
    case V::kSecondsDecimal: {
      char text[32];
      // Right-aligned in 11 columns: 60 minutes make 3600.00 after four blanks.
      std::snprintf(text, sizeof text, "%11.2f", caller.minutes * 60.0);
      return text;
    }
    case V::kDoorSysGraphics:
      return caller.emulation == Emulation::kRip ? "RIP" : ansi ? "GR" : "NG";
    case V::kRows: return std::to_string(caller.rows);
    case V::kColumns: return std::to_string(caller.columns);
    case V::kRecord: return std::to_string(caller.record);
    case V::kBirthDate: return caller.birth_date;
    case V::kNodeDir: return c.node_dir;
    case V::kBoard: return board.name;
    case V::kSysop: return board.sysop;
    case V::kSysopFirst: return upper(first_word(board.sysop));
    case V::kSysopLast: return upper(after_first_word(board.sysop));
    case V::kSoftware: return c.preset->software;
    case V::kToday: return strftime_text("%m/%d/%y", c.now);
    case V::kClock: return strftime_text("%H:%M", c.now);
    case V::kMinuteOfDay: {
      std::tm local{};
      localtime_r(&c.now, &local);
      // At 14:30 this is 14 * 60 + 30 = 870.
      return std::to_string(local.tm_hour * 60 + local.tm_min);
    }
    case V::kSecondOfDay: {
      std::tm local{};
      localtime_r(&c.now, &local);
      return std::to_string(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    }
    // A tcp trial counts as type 2 even without an inherited handle; the handle line then holds
    // -1.
    case V::kDoor32Type: return c.socket >= 0 || c.trial->io == Io::kTcp ? "2" : "0";
    case V::kDoor32Handle: return std::to_string(c.socket);
    // The enumerator's own number is written, so reordering Emulation changes the file.
    case V::kEmulation: return std::to_string(static_cast<int>(caller.emulation));
    case V::kAnsiDigit: return ansi ? "1" : "0";
    case V::kAnsiTrueFalse: return ansi ? "TRUE" : "FALSE";
    case V::kColourMono: return ansi ? "COLOR" : "MONO";
    case V::kAnsiYesNo: return ansi ? "Y" : "N";
    case V::kRipYesNo: return caller.emulation == Emulation::kRip ? "Y" : "N";
    case V::kBbsdevComm: return c.socket >= 0 ? "socket" : "stdio";
    case V::kBbsdevParameter: return c.socket >= 0 ? std::to_string(c.socket) : "";
    case V::kLogoffTime: {
      // The end of the call is now plus the minutes left. %z gives an offset with no colon, so one
      // goes in before the last two characters.
      const std::string stamp = strftime_text("%Y-%m-%dT%H:%M:%S%z", c.now + caller.minutes * 60L);
      return stamp.substr(0, stamp.size() - 2) + ":" + stamp.substr(stamp.size() - 2);  // +0100 -> +01:00
    }
    case V::kAge: return std::to_string(age(caller.birth_date, c.now));
  }
  return "";
}

// The node's letter in DORINFOn.DEF.
std::string dorinfo_name(DorinfoNaming naming, int node) {
  const char* const kNodeLetters = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const char* const kEnigmaLetters = "1234567890abcdefghijklmnopqrstuvwxyz";
  // Stays 1 for any other naming, and for a node outside the letters of the chosen one.
  char letter = '1';
  if (naming == DorinfoNaming::kNode && node >= 1 && node <= 35) letter = kNodeLetters[node - 1];
  // Here node 10 gives 0 and node 11 gives a, where kNode gives A and B. The lower case lasts
  // unless dropfile_name changes it.
  if (naming == DorinfoNaming::kEnigma && node >= 1 && node <= 36) letter = kEnigmaLetters[node - 1];
  return std::string("DORINFO") + letter + ".DEF";
}

}  // namespace

bool dropfile_kind_known(const std::string& kind) { return find_kind(kind) != nullptr; }

std::string dropfile_kind_names() {
  std::string names;
  for (const Kind& kind : kKinds) names += (names.empty() ? "" : ", ") + std::string(kind.key);
  return names;
}

std::string dropfile_name(const std::string& key, const DropContext& context) {
  const Kind* kind = find_kind(key);
  if (!kind) return "";
  std::string name = key == "dorinfo" ? dorinfo_name(context.preset->dorinfo, context.trial->board.node) : kind->file_name;
  // The trial's setting wins unless it is 0; the preset's then applies, and 0 there leaves the
  // name as spelled. Positive means upper case, negative lower.
  const int name_case = context.trial->name_case != 0 ? context.trial->name_case : context.preset->name_case;
  if (name_case > 0) return upper(name);
  if (name_case < 0) return lower(name);
  return name;
}

std::string dropfile_text(const std::string& key, const DropContext& context) {
  const Kind* kind = find_kind(key);
  if (!kind) return "";
  const char* end = kind->always_crlf || !context.preset->lf_line_ends ? "\r\n" : "\n";
  std::string text;
  // Every line gets the end, the last included, so an empty value still takes up its line.
  for (size_t i = 0; i < kind->count; ++i) text += value(kind->lines[i], context) + end;
  return text;
}

}  // namespace kestrix_run
