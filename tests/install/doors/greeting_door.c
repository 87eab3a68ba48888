/* A door in C, built outside the library's tree against the installed kit:
 * greets the caller by name, asks whether to stay, and tells the BBS the
 * answer in its errorlevel (0 stay, 3 leave with the line hung up). The
 * drop file's directory is the first argument, the node the second. */
#include <kestrix/kestrix.h>

#include <stdlib.h>

int main(int argc, char** argv) {
  kx_copy_text(kx_control.program_name, "Greeting Door 1.0", sizeof kx_control.program_name);
  if (argc > 1) kx_copy_text(kx_control.launch_dropfile, argv[1], sizeof kx_control.launch_dropfile);
  if (argc > 2) kx_control.launch_node = (uint16_t)atoi(argv[2]);
  kx_open_session();

  kx_set_colour(0x0F);
  kx_print_formatted("\r\nHello, %s, from %s.\r\n", kx_control.caller_name, kx_version());
  kx_set_colour(0x07);
  kx_write_text("Stay a while? [Y/N] ");
  const char answer = kx_read_choice("YN");
  kx_write_text(answer == 'Y' ? "Yes\r\n" : "No\r\n");
  kx_close_session(answer == 'Y' ? 0 : 3, answer == 'N');
  return 0;
}
