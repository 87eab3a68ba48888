// What the text drop files are written back from, line by line: the
// fields the door may have changed, and the saved-line slots for the lines
// the control block has no field for, written exactly as they were read.
//
// Counters the control block holds in 32 bits (the record number, calls,
// uploads, downloads, kilobytes) and the caller's seconds left (a day is
// 86400) are written whole; 16-bit fields are written as the values they
// hold; times left are never written negative.
#include <cstring>

#include "door/base/library_state.h"
#include "door/session/dropfile.h"
#include "door/session/dropfile_formats.h"
#include "door/session/writeback_lines.h"
#include "kestrix/control.h"

namespace kestrix::writeback {
namespace {

using host::Stream;

template <int K>
bool slot(Stream& f) {
  // A slot number past the end of saved_lines stops the build instead of reading beyond the slots
  // at session end.
  static_assert(K >= 0 && K < static_cast<int>(kSavedLineCount));
  const char* kept = saved_lines[K];
  // The bound keeps the scan inside the slot even if it holds no NUL; at most kSavedLineSize - 1
  // characters are written.
  const size_t length = strnlen(kept, kSavedLineSize - 1);
  // No line feed is added, unlike in text and number: the slot has to hold its own. An empty slot
  // asks for 0 bytes, so it puts no line in the file, not even a blank one, and a short write
  // counts as a refusal.
  return f.write(kept, length) == length;
}

// Text fields are written to their own size, NUL or not.
template <size_t N>
bool text(Stream& f, const char (&field)[N]) {
  // The precision stops the read after N - 1 characters, so a field without a NUL is not overrun.
  // An empty field still gives a blank line, which keeps the lines after it at their numbers.
  return f.print("%.*s\n", static_cast<int>(N - 1), field);
}

// Changes the field where it stands, so whatever reads the control block afterwards sees the
// upper-case form too. Only a to z are changed; accented letters and other bytes stay as they are.
template <size_t N>
void upper_case_field(char (&field)[N]) {
  // The size is tested before the character, so a field filled to its last byte ends the loop
  // without a read past it.
  for (size_t i = 0; i < N && field[i] != '\0'; ++i)
    if (field[i] >= 'a' && field[i] <= 'z') field[i] = static_cast<char>(field[i] - 'a' + 'A');
}

// Smaller unsigned fields widen to 32 bits on the way in, and the cast matches %lu where long is
// wider than that. A negative value would come out as a huge one, so the times go through
// signed_number.
bool number(Stream& f, uint32_t value) { return f.print("%lu\n", static_cast<unsigned long>(value)); }
bool signed_number(Stream& f, int32_t value) { return f.print("%ld\n", static_cast<long>(value)); }
// Any flag value other than 0 counts as TRUE, not just 1.
bool true_false(Stream& f, uint8_t flag) { return f.print("%s\n", flag ? "TRUE" : "FALSE"); }

// Never negative: a BBS would read a negative time left as a time limit
// long gone (or as a huge unsigned one).
int32_t minutes_left() { return kx_control.caller_minutes_left < 0 ? 0 : kx_control.caller_minutes_left; }
// Built on the clamped minutes, so -5 minutes gives 0 and not -300. A full day of 1440 minutes
// gives 86400, more than 16 bits can hold, hence the 32-bit result. It is a multiple of 60, as the
// control block's minutes are its source.
int32_t seconds_left() { return minutes_left() * 60; }
// port_number counts from 0 and the files count from 1: port 0 is written as COM1.
int port_line_number() { return kx_control.port_number + 1; }

}  // namespace

// DOOR.SYS, COM-port form.
constexpr LineOut kDoorSysLines[kDoorSysLineCount] = {
    [](Stream& f) {  // 1
      // A baud of 0 decides this line alone: COM0 is written whatever port_number holds.
      return kx_control.baud == 0 ? f.put_string("COM0:\n") : f.print("COM%d:\n", port_line_number());
    },
    slot<0>,  // 2
    slot<1>,  // 3
    [](Stream& f) { return number(f, kx_control.node_number); },  // 4
    [](Stream& f) {                                               // 5
      // Modes 1 and 2 put a letter on this line in place of a rate; every other mode falls through
      // to the baud number below.
      if (doorsys_dte_mode == 1) return f.put_string("N\n");
      if (doorsys_dte_mode == 2) return f.put_string("Y\n");
      return number(f, kx_control.baud);
    },
    slot<3>,   // 6
    slot<4>,   // 7
    slot<5>,   // 8
    slot<22>,  // 9
    [](Stream& f) {  // 10
      // Must come before the write below, which prints the field as it stands. The name stays in
      // upper case in kx_control afterwards; the other forms write it without this step.
      upper_case_field(kx_control.caller_name);
      return text(f, kx_control.caller_name);
    },
    [](Stream& f) { return text(f, kx_control.caller_city); },          // 11
    [](Stream& f) { return text(f, kx_control.caller_home_phone); },    // 12
    [](Stream& f) { return text(f, kx_control.caller_data_phone); },    // 13
    [](Stream& f) { return text(f, kx_control.caller_password); },      // 14
    [](Stream& f) { return number(f, kx_control.caller_security); },    // 15
    [](Stream& f) { return number(f, kx_control.caller_call_count); },  // 16
    [](Stream& f) { return text(f, kx_control.caller_last_date); },     // 17
    [](Stream& f) { return signed_number(f, seconds_left()); },         // 18
    [](Stream& f) { return signed_number(f, minutes_left()); },  // 19
    [](Stream& f) {                                                              // 20
      // Tested before ANSI, so a caller with both flags set is written as RIP and not as GR.
      if (kx_control.caller_rip) return f.put_string("RIP\n");
      return f.put_string(kx_control.caller_ansi ? "GR\n" : "NG\n");
    },
    [](Stream& f) { return number(f, kx_control.caller_screen_rows); },  // 21
    slot<8>,                                                             // 22
    slot<9>,                                                             // 23
    slot<10>,                                                            // 24
    [](Stream& f) { return text(f, kx_control.caller_expiry_date); },    // 25
    [](Stream& f) { return number(f, kx_control.caller_record); },       // 26
    slot<6>,                                                             // 27
    [](Stream& f) { return number(f, kx_control.caller_uploads); },      // 28
    [](Stream& f) { return number(f, kx_control.caller_downloads); },    // 29
    [](Stream& f) { return number(f, kx_control.caller_today_kb); },     // 30
    slot<21>,                                                            // 31
    [](Stream& f) { return text(f, kx_control.caller_birth_date); },     // 32
    slot<11>,                                                            // 33
    slot<12>,                                                            // 34
    [](Stream& f) { return text(f, kx_control.operator_name); },         // 35
    [](Stream& f) {                                                      // 36
      upper_case_field(kx_control.caller_alias);
      return text(f, kx_control.caller_alias);
    },
    [](Stream& f) { return text(f, kx_control.event_time); },                          // 37
    [](Stream& f) { return f.put_string(kx_control.error_free_connection ? "Y\n" : "N\n"); },  // 38
    slot<7>,                                                                           // 39
    slot<13>,                                                                          // 40
    slot<14>,                                                                          // 41
    slot<15>,                                                                          // 42
    slot<16>,                                                                          // 43
    [](Stream& f) { return text(f, kx_control.login_time); },             // 44
    [](Stream& f) { return text(f, kx_control.caller_last_time); },       // 45
    slot<18>,                                                             // 46
    slot<19>,                                                             // 47
    [](Stream& f) { return number(f, kx_control.caller_upload_kb); },     // 48
    [](Stream& f) { return number(f, kx_control.caller_download_kb); },   // 49
    [](Stream& f) { return text(f, kx_control.caller_comment); },         // 50
    slot<20>,                                                             // 51
    [](Stream& f) { return number(f, kx_control.caller_messages_posted); },  // 52
};
// This form uses no saved slots: all five lines come from the control block. As in the other
// tables, the position is the line number, so an entry added or moved shifts those after it. The
// tables get external linkage from their extern declarations in writeback_lines.h, since a
// constexpr array would otherwise be private to this source.
constexpr LineOut kDoorSysFiveLines[5] = {
    [](Stream& f) { return text(f, kx_control.caller_name); },  // 1
    [](Stream& f) {                                             // 2
      // Here a baud of 0 is written as -1, where the COM-port form has COM0. With a baud set,
      // port_number 0 gives 1.
      return kx_control.baud == 0 ? f.put_string("-1\n") : f.print("%d\n", port_line_number());
    },
    [](Stream& f) { return number(f, kx_control.baud); },                         // 3
    [](Stream& f) { return signed_number(f, minutes_left()); },   // 4
    [](Stream& f) { return f.put_string(kx_control.caller_ansi ? "G\n" : "M\n"); },    // 5
};

constexpr LineOut kSfdoorsLines[33] = {
    [](Stream& f) { return number(f, kx_control.caller_record); },                // 1
    [](Stream& f) { return text(f, kx_control.caller_name); },                    // 2
    [](Stream& f) { return text(f, kx_control.caller_password); },                // 3
    slot<0>,                                                                      // 4
    [](Stream& f) { return number(f, kx_control.baud); },                         // 5
    [](Stream& f) { return f.print("%d\n", port_line_number()); },               // 6
    [](Stream& f) { return signed_number(f, minutes_left()); },   // 7
    slot<13>,                                                                     // 8
    slot<14>,                                                                     // 9
    [](Stream& f) { return true_false(f, kx_control.caller_ansi); },              // 10
    [](Stream& f) { return number(f, kx_control.caller_security); },              // 11
    [](Stream& f) { return number(f, kx_control.caller_uploads); },               // 12
    [](Stream& f) { return number(f, kx_control.caller_downloads); },             // 13
    slot<1>,                                                                      // 14
    slot<2>,                                                                      // 15
    slot<3>,                                                                      // 16
    [](Stream& f) { return true_false(f, kx_control.sysop_next); },               // 17
    slot<4>,                                                                      // 18
    slot<5>,                                                                      // 19
    slot<6>,                                                                      // 20
    [](Stream& f) { return true_false(f, kx_control.error_free_connection); },    // 21
    [](Stream& f) { return number(f, kx_control.caller_message_area); },          // 22
    [](Stream& f) { return number(f, kx_control.caller_file_area); },             // 23
    [](Stream& f) { return number(f, kx_control.node_number); },                  // 24
    slot<10>,                                                                     // 25
    slot<11>,                                                                     // 26
    slot<12>,                                                                     // 27
    [](Stream& f) { return number(f, kx_control.caller_today_kb); },              // 28
    [](Stream& f) { return number(f, kx_control.caller_upload_kb); },             // 29
    [](Stream& f) { return number(f, kx_control.caller_download_kb); },           // 30
    [](Stream& f) { return text(f, kx_control.caller_home_phone); },              // 31
    [](Stream& f) { return text(f, kx_control.caller_city); },                    // 32
    slot<15>,  // 33: empty when the file had no 33rd line, and then not written
};

constexpr LineOut kChainLines[30] = {
    [](Stream& f) { return number(f, kx_control.caller_record); },     // 1
    [](Stream& f) { return text(f, kx_control.caller_alias); },        // 2
    [](Stream& f) { return text(f, kx_control.caller_name); },         // 3
    [](Stream& f) { return text(f, kx_control.caller_call_sign); },    // 4
    slot<0>,                                                           // 5
    [](Stream& f) {                                                    // 6
      // No sex (an empty line 6) is written as an empty line, not a NUL.
      return kx_control.caller_sex ? f.print("%c\n", kx_control.caller_sex) : f.put_string("\n");
    },
    slot<1>,                                                            // 7
    [](Stream& f) { return text(f, kx_control.caller_last_date); },     // 8
    [](Stream& f) { return number(f, kx_control.caller_screen_width); },  // 9
    [](Stream& f) { return number(f, kx_control.caller_screen_rows); },   // 10
    [](Stream& f) { return number(f, kx_control.caller_security); },      // 11
    [](Stream& f) { return number(f, chain_cosysop); },                   // 12
    [](Stream& f) { return number(f, chain_sysop); },                     // 13
    [](Stream& f) { return number(f, kx_control.caller_ansi); },          // 14
    [](Stream& f) { return f.put_string(kx_control.baud != 0 ? "1\n" : "0\n"); },  // 15
    [](Stream& f) { return f.print("    %ld.00\n", static_cast<long>(seconds_left())); },  // 16
    slot<3>,                                                                   // 17
    slot<4>,                                                                   // 18
    slot<5>,                                                                   // 19
    [](Stream& f) { return kx_control.baud == 0 ? f.put_string("KB\n") : number(f, kx_control.baud); },  // 20
    [](Stream& f) { return f.print("%d\n", port_line_number()); },             // 21
    slot<6>,                                                                   // 22
    [](Stream& f) { return text(f, kx_control.caller_password); },             // 23
    slot<2>,                                                                   // 24
    slot<7>,                                                                   // 25
    slot<8>,                                                                   // 26
    slot<9>,                                                                   // 27
    slot<10>,                                                                  // 28
    slot<11>,                                                                  // 29
    slot<12>,                                                                  // 30
};

// The span points into tables that last for the whole program, so the caller may keep it.
std::span<const LineOut> lines_for_kind(uint8_t kind) {
  const DropForm* form = form_of_kind(kind);
  // A kind without a form gives an empty span, and write_back_drop_file then returns before it
  // opens or replaces anything.
  return form != nullptr ? form->write_back : std::span<const LineOut>();
}

// Both ways of writing back use this. On false, replace_drop_file hands the failure to
// finish_replace, and rewrite_in_place tries to put the old bytes back. True says only that the
// stream took the lines; the callers also check the flush or close, where a full disk may first
// show.
bool write_lines(host::Stream& file, std::span<const LineOut> lines) {
  bool all_written = true;
  // The call stands before the && so that it runs even after a failure; the other way round, the
  // first refused line would skip all later ones. Once false, the result stays false.
  for (LineOut line : lines) all_written = line(file) && all_written;
  return all_written;
}

}  // namespace kestrix::writeback
