// A C11 door's view of the library: the public header alone, the control
// block poked directly, operations that need no session, then a local
// session that ends with the errorlevel the checks earned.
#include <kestrix/kestrix.h>

#include <stdio.h>
#include <string.h>

static int failures;

static void check(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "header_c11: %s\n", what);
    ++failures;
  }
}

static void on_start(void) {}

int main(void) {
  check(strcmp(kx_version(), KX_VERSION_STRING) == 0, "kx_version() is the header's version");
  check(KX_VERSION_NUMBER == KX_VERSION_MAJOR * 100 + KX_VERSION_MINOR, "the version number orders releases");

  char name[8];
  kx_copy_text(name, "Tarnwell door", sizeof name);
  check(strcmp(name, "Tarnwe") == 0 || strcmp(name, "Tarnwel") == 0, "kx_copy_text cuts to the destination");
  check(name[sizeof name - 1] == '\0', "kx_copy_text ends in a NUL");

  check(kx_charset_named("utf-8") == KX_CHARSET_UTF8, "a charset by name");
  check(kx_profile_named("nonsense") == 0xFF, "an unknown profile");
  check(sizeof(dir_info) >= KX_FIND_BLOCK_SIZE, "a scan's state holds a find block");

  // What a door sets before the session starts: a local one, no log.
  kx_copy_text(kx_control.program_name, "Header Door v1", sizeof kx_control.program_name);
  kx_control.start_hook = on_start;
  kx_control.force_local = 1;
  kx_control.log_disabled = 1;
  kx_control.critical_errorlevel = 3;
  kx_hook_fn hook = kx_control.start_hook;
  check(hook == on_start, "the control block is a plain record");

  kx_open_session();
  check(kx_control.baud == 0, "a local session");
  check(kx_control.caller_minutes_left > 0, "a local caller has time");
  check((kx_parse_colour("bright white on blue", NULL) & 0xFF) == 0x1F, "a colour description");
  kx_set_colour(0x1F);
  check(kx_control.current_attribute == 0x1F, "kx_set_colour makes the attribute current");
  kx_print_formatted("%s has %d minutes\r\n", kx_control.caller_name, kx_control.caller_minutes_left);
  check(kx_read_key(0) == 0, "no key is waiting");

  kx_close_session(failures == 0 ? 0 : 2, 0);
  return 4;  // kx_close_session ends the process
}
