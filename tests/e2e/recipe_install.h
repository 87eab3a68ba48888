// A Linux BBS with Tarnwell installed as the README's recipe for it says,
// for one end-to-end run, in a temporary root that stands for the paths the
// recipe names:
//   /usr/local/bin/tarnwell  bin/tarnwell, a link to the built door (a BBS
//                            that starts a door in the program's folder
//                            starts it in bin/)
//   the door's directory     door/, filled from the installed example:
//                            examples/linux-bbs/<bbs>/ and common/
//   the BBS's own tree       bbs/, where the test puts the drop files, byte
//                            for byte as that BBS wrote them
// The example's TARNWELL.CFG is kept as shipped but for its paths, which
// are moved into the root the way every recipe path is (local()).
#pragma once

#include <string>
#include <vector>

#include "door_runner.h"

namespace e2e {

class RecipeInstall {
 public:
  // `bbs`: the example's directory name; `door_home` and `bbs_home`: the
  // door's directory and the BBS's root as the recipe writes them.
  RecipeInstall(const std::string& bbs, const std::string& door_home, const std::string& bbs_home);

  // A path of the recipe's, or a text full of them, moved into the root.
  std::string local(std::string recipe_text) const;

  // Copies tests/data/dropfiles/real/<real> unchanged to <bbs_home>/<where>
  // (directories made as needed).
  void put_real_file(const std::string& real, const std::string& where) const;

  // Adds a line at the end of one of the door's lists, as a sysop would.
  void add_list_line(const std::string& list, const std::string& line) const;

  // The door's log lines without their time stamps.
  std::vector<std::string> log_texts() const;

  std::string door_dir() const { return root_.file("door"); }
  std::string program() const { return root_.file("bin/tarnwell"); }
  std::string bin_dir() const { return root_.file("bin"); }

 private:
  TempDir root_;
  std::string door_home_, bbs_home_;
};

// The project's files, for tests that hold the documentation to what they
// run.
std::string source_file(const std::string& relative);

}  // namespace e2e
