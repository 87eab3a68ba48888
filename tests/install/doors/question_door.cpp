// A door in C++, built outside the library's tree against the installed
// kit: asks the caller a question with an edited line, answers in colour,
// and tells the BBS in its errorlevel whether the answer was right (0) or
// not (4). The drop file's directory is the first argument.
#include <kestrix/kestrix.h>

#include <string>

namespace {

// The library calls hooks from C; a C++ function of this type will do.
void before_close() { kx_write_text("\r\nBack to the BBS.\r\n"); }

}  // namespace

int main(int argc, char** argv) {
  kx_copy_text(kx_control.program_name, "Question Door 1.0", sizeof kx_control.program_name);
  if (argc > 1) kx_copy_text(kx_control.launch_dropfile, argv[1], sizeof kx_control.launch_dropfile);
  kx_control.before_close_hook = before_close;
  kx_open_session();

  kx_print_formatted("\r\n%s, what is six times seven? ", kx_control.caller_name);
  char answer[8] = "";
  kx_read_line(answer, sizeof answer - 1, '0', '9');
  const bool right = std::string(answer) == "42";
  kx_set_colour(right ? 0x0A : 0x0C);
  kx_write_text(right ? "\r\nRight!\r\n" : "\r\nNot quite.\r\n");
  kx_set_colour(0x07);
  kx_close_session(right ? 0 : 4, 0);
}
