// Putting the library's defaults into the control block. The data is in
// defaults.h; this file checks it at compile time and applies it.
#include "door/base/defaults.h"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace kestrix {
namespace {

// --- Compile-time checks of the data ---

template <size_t N>
constexpr bool all_fit(const std::array<const char*, N>& table, size_t room) {
  for (const char* text : table)
    if (text == nullptr || text[0] == '\0' || std::string_view(text).size() >= room) return false;
  return true;
}
static_assert(all_fit(kConfigKeywordDefaults, KX_TABLE_ENTRY_SIZE));
static_assert(all_fit(kCustomLineKindDefaults, KX_TABLE_ENTRY_SIZE));
static_assert(all_fit(kColourWordDefaults, KX_TABLE_ENTRY_SIZE));
static_assert(all_fit(kLogTextDefaults, 256));  // none missing: a short list pads with null
static_assert(sizeof(kLibraryName) <= sizeof(kx_control_record::program_name));
static_assert(sizeof(kDefaultLogFileName) <= sizeof(kx_control_record::log_file_name));
static_assert(sizeof(kDefaultOperatorName) <= sizeof(kx_control_record::operator_name));

// The control block has 26 single text pointers besides the day and month
// names and log_texts; a field added there needs a default here.
static_assert(std::size(kTextDefaults) == 26);
constexpr bool text_fields_unique() {
  for (size_t i = 0; i < std::size(kTextDefaults); ++i)
    for (size_t j = i + 1; j < std::size(kTextDefaults); ++j)
      if (kTextDefaults[i].field == kTextDefaults[j].field) return false;
  return true;
}
static_assert(text_fields_unique());

// The status line and help rows are drawn at fixed columns over these.
constexpr size_t text_length(const char* kx_control_record::*field) {
  return std::string_view(default_text_of(field)).size();
}
static_assert(text_length(&kx_control_record::status_line_1) == 80);
static_assert(text_length(&kx_control_record::status_line_2) == 79);
static_assert(text_length(&kx_control_record::help_line_1) == 80);
static_assert(text_length(&kx_control_record::help_line_2) == 80);
static_assert(std::string_view(default_text_of(&kx_control_record::help_line_2)).find(kLibraryName) !=
              std::string_view::npos);
static_assert(std::size(kColourDefaults) == 14);

// --- Applying ---

// Only empty entries take their default, so an application's own keywords,
// kinds and colour words survive. Every default fits (checked above).
template <size_t N>
void fill_empty(char (&table)[N][KX_TABLE_ENTRY_SIZE], const std::array<const char*, N>& defaults) {
  for (size_t i = 0; i < N; ++i)
    if (table[i][0] == '\0') std::memcpy(table[i], defaults[i], std::strlen(defaults[i]) + 1);
}

}  // namespace

void fill_empty_tables() {
  fill_empty(kx_control.colour_words, kColourWordDefaults);
  fill_empty(kx_control.custom_line_kinds, kCustomLineKindDefaults);
  fill_empty(kx_control.config_keywords, kConfigKeywordDefaults);
}

void set_default_texts() {
  for (const text_default& entry : kTextDefaults) kx_control.*entry.field = entry.text;
  for (size_t i = 0; i < kDayNames.size(); ++i) kx_control.day_names[i] = kDayNames[i];
  for (size_t i = 0; i < kMonthNames.size(); ++i) kx_control.month_names[i] = kMonthNames[i];
  for (const char_default& entry : kPagePromptKeyDefaults) kx_control.*entry.field = entry.value;
}

void fill_empty_log_texts() {
  for (size_t i = 0; i < kLogTextDefaults.size(); ++i)
    if (kx_control.log_texts[i] == nullptr) kx_control.log_texts[i] = kLogTextDefaults[i];
}

void apply_default_colours() {
  for (const colour_default& entry : kColourDefaults)
    if (kx_control.*entry.field == 0) kx_control.*entry.field = entry.attribute;
}

void set_default_sysop_keys() {
  for (const key_default& entry : kSysopKeyDefaults) kx_control.*entry.field = entry.key;
  for (size_t i = 0; i < kStatusPageKeyDefaults.size(); ++i)
    kx_control.status_page_keys[i] = kStatusPageKeyDefaults[i];
}

}  // namespace kestrix
