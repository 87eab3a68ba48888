// The trial: everything kestrix-run knows about the call it stages, as the
// options and the BBS preset settled it.
//
// A trial is one caller on one node of a pocket BBS: who the caller is
// (what a BBS keeps in its user record and writes into the drop file), how
// the BBS hands the caller to the door (the kind of line, telnet or not),
// which drop files it writes where, and the door's command line before the
// BBS's placeholders are expanded.
#pragma once

#include <string>
#include <vector>

namespace kestrix_run {

enum class Io { kStdio, kSocket, kTcp };
enum class Emulation { kAscii, kAnsi, kAvatar, kRip };
enum class Charset { kAuto, kCp437, kUtf8 };

struct Caller {
  std::string name = "Test Caller";
  std::string alias = "Tester";
  std::string city = "Anytown, USA";
  std::string home_phone = "555-555-0100";
  std::string data_phone = "555-555-0100";
  std::string birth_date = "01-01-80";  // as the door's lists write it
  std::string password = "SECRET";
  int record = 1;       // the caller's user number, counted from 1
  int security = 10;
  int minutes = 60;
  Emulation emulation = Emulation::kAnsi;
  int columns = 80;
  int rows = 25;
  bool size_given = false;  // --size: else your terminal's
};

struct Board {
  std::string name = "Pocket BBS";
  std::string sysop = "The Sysop";
  std::string software = "Kestrix pocket BBS";
  int node = 1;
  long rate = 0;  // bits per second; 0 = the BBS's usual
};

struct Trial {
  Caller caller;
  Board board;
  std::string bbs = "plain";       // a preset's name
  Io io = Io::kStdio;
  bool telnet = false;
  bool telnet_given = false;       // --telnet or --no-telnet said so
  bool io_given = false;
  std::vector<std::string> dropfiles;  // kinds; empty = the preset's
  int name_case = 0;               // 0 the preset's, 1 upper, -1 lower
  std::string node_dir;            // empty = a temporary one
  bool keep = false;
  std::string door_dir;            // where the door starts; empty = the preset's
  int socket_fd = 3;               // the descriptor an inherited socket gets
  Charset charset = Charset::kAuto;
  std::string keys;                // typed at the start
  std::string script_file;
  int timeout_seconds = 0;         // 0 = the caller never gives up
  std::vector<std::string> command;  // the door and its arguments
};

}  // namespace kestrix_run
