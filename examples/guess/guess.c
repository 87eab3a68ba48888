/* Guess: the caller has a few tries to find a number from 1 to 100, told
 * "higher" or "lower" after each. A small door in C on Kestrix.
 *
 *   guess [-d DROPFILE] [-n NODE] [--line LINE] [GUESS.CFG]
 *
 * Its keys in the configuration file, beside the library's:
 *   Tries            guesses a caller has (default 7, which is enough)
 *   MinimumSecurity  callers below this security level are turned away
 *   Seed             the same numbers every time, for trying the door
 *                    (default: new numbers from the clock)
 * The display file GUESS (.ANS, .ASC, ...) beside the configuration file
 * is the title screen when it is there.
 *
 * Errorlevel 0 when the caller found the number, 10 when the tries ran
 * out, 2 when the caller was turned away; the library's own when the
 * session ends otherwise (carrier lost 1, time up 3, inactivity 4, ...). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <kestrix/kestrix.h>

enum { FOUND = 0, TURNED_AWAY = 2, NOT_FOUND = 10 };
enum { MOST_TRIES = 20, HIGHEST = 100 };

static char config_file[256] = "GUESS.CFG";
static long tries = 7;
static long minimum_security = 0;
static unsigned long seed = 0;

static void on_config_key(const char* keyword, const char* value) {
  if (strcmp(keyword, "TRIES") == 0) {
    tries = strtol(value, NULL, 10);
    if (tries < 1) tries = 1;
    if (tries > MOST_TRIES) tries = MOST_TRIES;
  } else if (strcmp(keyword, "MINIMUMSECURITY") == 0) {
    minimum_security = strtol(value, NULL, 10);
  } else if (strcmp(keyword, "SEED") == 0) {
    seed = strtoul(value, NULL, 10);
  }
}

static void usage(const char* problem) {
  char message[256];
  snprintf(message, sizeof message, "%s\nUsage: guess [-d DROPFILE] [-n NODE] [--line LINE] [GUESS.CFG]\n", problem);
  kx_critical_error(message);
}

/* What the BBS says about the call goes into the launch fields, which beat
 * the configuration file and the environment. */
static void take_command_line(int argc, char** argv) {
  int named = 0;
  for (int i = 1; i < argc; ++i) {
    const int has_value = i + 1 < argc;
    if (strcmp(argv[i], "-d") == 0 && has_value) {
      kx_copy_text(kx_control.launch_dropfile, argv[++i], sizeof kx_control.launch_dropfile);
    } else if (strcmp(argv[i], "-n") == 0 && has_value) {
      const long node = strtol(argv[++i], NULL, 10);
      if (node < 1 || node > 65535) usage("The node must be a number from 1 to 65535.");
      kx_control.launch_node = (uint16_t)node;
    } else if (strcmp(argv[i], "--line") == 0 && has_value) {
      kx_copy_text(kx_control.launch_line, argv[++i], sizeof kx_control.launch_line);
    } else if (argv[i][0] != '-' && !named && strlen(argv[i]) < sizeof config_file) {
      kx_copy_text(config_file, argv[i], sizeof config_file);
      named = 1;
    } else {
      usage("Unknown option, extra argument or too long a path.");
    }
  }
}

/* xorshift32: small, and the same everywhere, so that a Seed gives the
 * same numbers on every machine. */
static unsigned long next_number(unsigned long* state) {
  unsigned long x = *state & 0xFFFFFFFFul;
  x ^= (x << 13) & 0xFFFFFFFFul;
  x ^= x >> 17;
  x ^= (x << 5) & 0xFFFFFFFFul;
  *state = x;
  return 1 + x % HIGHEST;
}

static void show_title(void) {
  char title[300];
  const char* slash = strrchr(config_file, '/');
  const int directory = slash ? (int)(slash - config_file + 1) : 0;
  snprintf(title, sizeof title, "%.*sGUESS", directory, config_file);
  kx_clear_screen();
  if (!kx_show_file(title)) kx_print_formatted("`bright magenta`=== Guess the Number ===\r\n");
}

/* One round; the errorlevel it earns. */
static uint8_t play(unsigned long* state) {
  const unsigned long secret = next_number(state);
  kx_print_formatted("\r\n`bright white`I am thinking of a number from 1 to %d. You have %ld tries.\r\n", HIGHEST,
                     tries);
  for (long turn = 1; turn <= tries; ++turn) {
    kx_print_formatted("`bright cyan`Guess %ld: `bright white`", turn);
    char answer[4] = "";
    kx_read_line(answer, 3, '0', '9');
    const unsigned long guess = strtoul(answer, NULL, 10);
    if (guess == secret) {
      kx_print_formatted("\r\n`bright green`%lu it is, in %ld %s!\r\n", secret, turn, turn == 1 ? "try" : "tries");
      return FOUND;
    }
    if (guess < 1 || guess > HIGHEST) kx_print_formatted("\r\n`yellow`From 1 to %d, please.\r\n", HIGHEST);
    else kx_print_formatted("\r\n`yellow`%s.\r\n", guess < secret ? "Higher" : "Lower");
  }
  kx_print_formatted("\r\n`bright red`Out of tries: it was %lu.\r\n", secret);
  return NOT_FOUND;
}

int main(int argc, char** argv) {
  kx_copy_text(kx_control.program_name, "Guess 1.0", sizeof kx_control.program_name);
  take_command_line(argc, argv);
  kx_control.config_file_name = config_file;
  kx_control.config_reader = kx_read_config;
  kx_control.config_hook = on_config_key;
  kx_open_session();
  kx_log_start();
  if (kx_control.caller_security < minimum_security) {
    kx_print_formatted("\r\n`bright red`The game is for members only.\r\n");
    kx_log_line("Turned away: security below the game's minimum");
    kx_close_session(TURNED_AWAY, 0);
  }
  unsigned long state = seed != 0 ? seed : (unsigned long)time(NULL) ^ ((unsigned long)getpid() << 16);
  if ((state & 0xFFFFFFFFul) == 0) state = 1;  /* xorshift never leaves 0 */
  show_title();
  uint8_t outcome = play(&state);
  for (;;) {
    kx_print_formatted("\r\n`bright white`Play again? `white`(Y/N) ");
    if (kx_read_choice("YN") != 'Y') break;
    outcome = play(&state);
  }
  kx_log_line(outcome == FOUND ? "The caller found the number" : "The caller did not find the number");
  kx_close_session(outcome, 0);
  return 0;
}
