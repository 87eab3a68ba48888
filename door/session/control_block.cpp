// The control block's one instance.
//
// kx_control has static storage and no initializer, so it is all zero, null
// and empty when the process starts; the library's defaults are applied by
// session start, never here, because an application's presets must survive
// until then.
#include <type_traits>

#include "kestrix/control.h"

// Zero-fill at load time only holds for a trivial record; a default member
// initializer or a constructor would also break the memcpy the tests use.
static_assert(std::is_trivial_v<kx_control_record>);
static_assert(std::is_standard_layout_v<kx_control_record>);

// Widths the readers and write-backs cut their values to.
static_assert(sizeof(kx_control_record::dropfile_dir) == 60);
static_assert(sizeof(kx_control_record::caller_name) == 36);
static_assert(sizeof(kx_control_record::caller_city) == 26);
static_assert(sizeof(kx_control_record::operator_name) == 40);
static_assert(sizeof(kx_control_record::board_name) == 40);
static_assert(sizeof(kx_control_record::chat_reason) == 78);
static_assert(sizeof(kx_control_record::log_file_name) == 80);
static_assert(sizeof(kx_control_record::swap_dir) == 80);
static_assert(sizeof(kx_control_record::program_name) == 40);
static_assert(sizeof(kx_control_record::menu_stack) == 50 * 9);
static_assert(sizeof(kx_control_record::session_strings) == 5 * 41);
static_assert(sizeof(kx_control_record::caller_combined_block) == 200);
static_assert(sizeof(kx_control_record::board_usage_block) == 62);
static_assert(sizeof(kx_control_record::config_keywords) == 47 * 33);
static_assert(sizeof(kx_control_record::custom_line_kinds) == 25 * 33);
static_assert(sizeof(kx_control_record::colour_words) == 12 * 33);
// Drop files carry signed and unsigned 16-bit minutes; a wider field would
// change what the write-back puts on disk.
static_assert(sizeof(kx_control_record::caller_minutes_left) == 2);
static_assert(std::is_signed_v<decltype(kx_control_record::caller_minutes_left)>);
static_assert(std::is_signed_v<decltype(kx_control_record::current_attribute)>);
static_assert(std::is_signed_v<decltype(kx_control_record::port_number)>);

kx_control_record kx_control;
