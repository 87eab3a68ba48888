// How the kernel ends a session, as one table: for each reason, what the log
// is told, the built-in errorlevel, the control-block field that replaces it
// when custom errorlevels are on, and whether the line is hung up. The texts
// shown first belong to the callers (inactivity and time up show one; the
// sysop's keys and carrier loss show none).
//
// Once the application has chosen its outcome (kx_choose_outcome), an
// ending still ends the session at once, but with the chosen errorlevel and
// hang-up; the log gets one line saying what happened on top, and its
// closing line gives the chosen errorlevel.
#include "door/base/library_state.h"
#include "door/base/upward.h"
#include "door/kernel/kernel_internal.h"
#include "door/term/output.h"
#include "kestrix/control.h"

namespace kestrix::kernel {
namespace {

struct EndingRule {
  Ending ending;
  uint8_t reason;  // exit_reason
  uint8_t errorlevel;
  uint8_t kx_control_record::*custom_errorlevel;
  uint8_t hang_up;
  const char* after_choice;  // the log's line when the outcome was chosen
};

constexpr EndingRule kEndingRules[] = {
    {Ending::CarrierLost, kExitCarrierLost, 1, &kx_control_record::carrier_lost_errorlevel, 0,
     "Carrier lost after the door chose its outcome"},
    {Ending::Inactivity, kExitInactivity, 4, &kx_control_record::inactivity_errorlevel, 1,
     "User keyboard inactivity time limit exceeded after the door chose its outcome"},
    {Ending::Hangup, kExitSysopHangup, 2, &kx_control_record::hangup_errorlevel, 1,
     "System operator terminating call after the door chose its outcome"},
    {Ending::Lockout, kExitSysopHangup, 2, &kx_control_record::hangup_errorlevel, 1,
     "System operator locking the user out after the door chose its outcome"},
    {Ending::DropToBbs, kExitDropToBbs, 5, &kx_control_record::drop_to_bbs_errorlevel, 0,
     "System operator returning user to BBS after the door chose its outcome"},
    {Ending::TimeUp, kExitTimeUp, 3, &kx_control_record::time_up_errorlevel, 0,
     "User's time limit expired after the door chose its outcome"},
};

}  // namespace

void show_kernel_text(const char* text) {
  if (text == nullptr) return;
  if (kx_control.kernel_message_hook) {
    kx_control.kernel_message_hook(text);
  } else {
    kx_write_text(text);
  }
}

void end_session_for(Ending ending) {
  for (const EndingRule& rule : kEndingRules) {
    if (rule.ending != ending) continue;
    if (outcome_chosen) {
      upward.log_line_anyway(rule.after_choice);
      end_session(chosen_errorlevel, chosen_hang_up);
      return;
    }
    exit_reason = rule.reason;
    const uint8_t errorlevel =
        kx_control.custom_errorlevels_on ? kx_control.*rule.custom_errorlevel : rule.errorlevel;
    end_session(errorlevel, rule.hang_up);
    return;
  }
}

}  // namespace kestrix::kernel
