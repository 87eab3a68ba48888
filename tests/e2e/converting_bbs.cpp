/*
 * Runs the terminal script as a child node process and exchanges results with it through files in
 * a temporary directory. The constructor passes the file paths and waits for the port file;
 * screen() later waits for the screen file. A port left at 0 makes screen() return empty at once.
 */
#include "converting_bbs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

const std::string kScript = std::string(KESTRIX_XTERM_DIR) + "/converting_bbs.cjs";

bool wait_for_file(const TempDir& dir, const std::string& name, int timeout_ms) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!dir.exists(name)) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

bool xterm_available() {
  return std::system("command -v node >/dev/null 2>&1") == 0 &&
         std::filesystem::exists(std::string(KESTRIX_XTERM_DIR) + "/node_modules/@xterm/headless");
}

ConvertingBbs::ConvertingBbs(const std::string& shown_before) {
  const std::string port_file = dir_.file("port");
  const std::string screen_file = dir_.file("screen");
  const std::string log = dir_.file("node.log");
  pid_ = fork();
  if (pid_ == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(out, 2);
    execlp("node", "node", kScript.c_str(), port_file.c_str(), screen_file.c_str(), shown_before.c_str(),
           static_cast<char*>(nullptr));
    // Reached only if exec fails; _exit skips the exit handlers and stdio buffers copied from the
    // parent.
    _exit(127);
  }
  if (pid_ > 0 && wait_for_file(dir_, "port", 10000)) port_ = std::atoi(dir_.read("port").c_str());
}

ConvertingBbs::~ConvertingBbs() {
  // After a failed fork pid_ is -1, and kill(-1) would signal every process this user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // Reaps the child before dir_ is destroyed.
  waitpid(pid_, nullptr, 0);
}

std::vector<std::string> ConvertingBbs::screen(int timeout_ms) {
  if (port_ == 0 || !wait_for_file(dir_, "screen", timeout_ms)) return {};
  std::vector<std::string> rows;
  std::istringstream text(dir_.read("screen"));
  for (std::string row; std::getline(text, row);) {
    // "ab  " is cut from index 2; an all-blank row gives npos, which plus 1 wraps to 0 and empties
    // it.
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace e2e
