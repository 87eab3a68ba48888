/*
 * Replaces the words of one BBS style in a text with the values of the current call. Each table
 * ties a word to a member of PlaceholderValues by member pointer, so the tables are constant and
 * the values come in only with the call. expand_placeholders picks the table for the style and
 * walks the text once from left to right.
 */
#include "tools/kestrix-run/placeholders.h"

#include <cstring>
#include <iterator>

namespace kestrix_run {
namespace {

using Value = std::string PlaceholderValues::*;

struct Word {
  const char* text;
  Value value;  // null: a literal percent sign
};

// The first match in a table wins, so no word may be the beginning of a later one. Here the
// closing brace keeps "{dropFile}" apart from "{dropFilePath}".
const Word kPlain[] = {
    {"{dropFilePath}", &PlaceholderValues::dropfile_path}, {"{dropFile}", &PlaceholderValues::dropfile_name},
    {"{dropFileDir}", &PlaceholderValues::dropfile_dir},   {"{node}", &PlaceholderValues::node},
    {"{socket}", &PlaceholderValues::socket},              {"{srvPort}", &PlaceholderValues::server_port},
    {"{minutes}", &PlaceholderValues::minutes},            {"{line}", &PlaceholderValues::line},
    {"{userId}", &PlaceholderValues::user_number},
    {"{userName}", &PlaceholderValues::user_name},         {"{termWidth}", &PlaceholderValues::columns},
    {"{termHeight}", &PlaceholderValues::rows},
};
// ENiGMA expands these in a door's args.
const Word kEnigma[] = {
    {"{dropFilePath}", &PlaceholderValues::dropfile_path}, {"{dropFile}", &PlaceholderValues::dropfile_name},
    {"{dropFileDir}", &PlaceholderValues::dropfile_dir},   {"{node}", &PlaceholderValues::node},
    {"{srvPort}", &PlaceholderValues::server_port},        {"{userId}", &PlaceholderValues::user_number},
    {"{userName}", &PlaceholderValues::user_name},         {"{termWidth}", &PlaceholderValues::columns},
    {"{termHeight}", &PlaceholderValues::rows},
};
// Synchronet's command-line specifiers that a native door uses.
const Word kSynchronet[] = {
    {"%f", &PlaceholderValues::dropfile_path}, {"%n", &PlaceholderValues::dropfile_dir},
    {"%#", &PlaceholderValues::node},          {"%H", &PlaceholderValues::socket},
    {"%h", &PlaceholderValues::socket},        {"%t", &PlaceholderValues::seconds},
    {"%T", &PlaceholderValues::seconds},       {"%r", &PlaceholderValues::rate},
    {"%U", &PlaceholderValues::user_number},   {"%A", &PlaceholderValues::alias},
    {"%%", nullptr},
};
// WWIV's chain macros.
const Word kWwiv[] = {
    {"%N", &PlaceholderValues::node},   {"%I", &PlaceholderValues::dropfile_dir},
    {"%R", &PlaceholderValues::dropfile_path}, {"%H", &PlaceholderValues::socket},
    {"%%", nullptr},
};
// Mystic's door macros.
const Word kMystic[] = {
    {"%0", &PlaceholderValues::socket}, {"%N", &PlaceholderValues::node},
    {"%P", &PlaceholderValues::dropfile_dir}, {"%%", nullptr},
};

struct Style {
  Placeholders style;
  const Word* words;
  size_t count;
};
// A new style needs its row here; a style without one is expanded with the plain words.
const Style kStyles[] = {
    {Placeholders::kPlain, kPlain, std::size(kPlain)},
    {Placeholders::kEnigma, kEnigma, std::size(kEnigma)},
    {Placeholders::kSynchronet, kSynchronet, std::size(kSynchronet)},
    {Placeholders::kWwiv, kWwiv, std::size(kWwiv)},
    {Placeholders::kMystic, kMystic, std::size(kMystic)},
};

}  // namespace

std::string expand_placeholders(const std::string& text, Placeholders style, const PlaceholderValues& values) {
  const Style* words = &kStyles[0];
  for (const Style& s : kStyles)
    if (s.style == style) words = &s;
  std::string expanded;
  // Only the input text is scanned, not what was inserted, so a user name containing "%f" stays as
  // it is. In Synchronet's style with node 2, "-n%#" becomes "-n2", while "%%f" becomes "%f",
  // because the pair is consumed together before the "f" is looked at.
  for (size_t at = 0; at < text.size();) {
    const Word* found = nullptr;
    for (size_t i = 0; i < words->count && !found; ++i)
      if (text.compare(at, std::strlen(words->words[i].text), words->words[i].text) == 0) found = &words->words[i];
    // Moving on by one byte leaves unknown words, and a lone percent sign, as they stand.
    if (!found) {
      expanded += text[at++];
      continue;
    }
    expanded += found->value ? values.*(found->value) : std::string("%");
    at += std::strlen(found->text);
  }
  return expanded;
}

}  // namespace kestrix_run
