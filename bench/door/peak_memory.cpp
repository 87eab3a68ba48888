// peak_memory: runs a program and writes its peak resident memory.
//
// Usage: peak_memory OUT PROGRAM [ARGUMENT...]
// Runs PROGRAM as a child of this small process, so that the peak counts
// the program alone and nothing of a large parent, writes the child's
// ru_maxrss (kilobytes) to the file OUT, and exits with the child's exit
// status (125 when it could not be run, 126 when it died of a signal).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: peak_memory OUT PROGRAM [ARGUMENT...]\n");
    return 125;
  }
  const pid_t child = fork();
  if (child < 0) return 125;
  if (child == 0) {
    execv(argv[2], argv + 2);
    _exit(125);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 125;
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 125;
  std::fprintf(out, "%ld\n", usage.ru_maxrss);
  if (std::fclose(out) != 0) return 125;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 126;
}
