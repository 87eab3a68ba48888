/*
 * Builds a throwaway Linux BBS tree from the shipped example and rewrites the recipe's paths to
 * point into it. The constructor fills the door's directory first, since it then reads the copied
 * TARNWELL.CFG and writes it back through local(). Later calls add drop files and list lines to
 * that tree, and log_texts() reads what the door logged there.
 */
#include "recipe_install.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kInstalledProgram[] = "/usr/local/bin/tarnwell";

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  // Resumes after the inserted text, so a replacement that contains `from` is not replaced again.
  // `from` must not be empty, or the loop would not end.
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
}

// As the install puts it: the BBS's own files and the shared ones, in one
// directory.
void copy_example(const std::string& bbs, const std::string& into) {
  fs::create_directories(into);
  for (const std::string& from : {std::string("common"), bbs}) {
    for (const auto& entry : fs::directory_iterator(source_file("examples/linux-bbs/" + from))) {
      // Throws if the name exists already, so common and the BBS's own directory must not share a
      // file name.
      fs::copy_file(entry.path(), into + "/" + entry.path().filename().string());
    }
  }
}

}  // namespace

std::string source_file(const std::string& relative) { return std::string(KESTRIX_SOURCE_DIR) + "/" + relative; }

RecipeInstall::RecipeInstall(const std::string& bbs, const std::string& door_home, const std::string& bbs_home)
    : door_home_(door_home), bbs_home_(bbs_home) {
  copy_example(bbs, door_dir());
  fs::create_directories(bin_dir());
  fs::create_symlink(tarnwell_path(), program());
  fs::create_directories(root_.file("bbs"));
  const std::string config = door_dir() + "/TARNWELL.CFG";
  std::ifstream in(config, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  in.close();
  std::ofstream(config, std::ios::binary) << local(text.str());
}

std::string RecipeInstall::local(std::string recipe_text) const {
  replace_all(recipe_text, kInstalledProgram, program());
  // Before the BBS's root: with homes /b/door and /b, the other order would turn /b/door into
  // bbs/door under the root.
  replace_all(recipe_text, door_home_, door_dir());
  replace_all(recipe_text, bbs_home_, root_.file("bbs"));
  return recipe_text;
}

void RecipeInstall::put_real_file(const std::string& real, const std::string& where) const {
  const fs::path to = local(bbs_home_ + "/" + where);
  fs::create_directories(to.parent_path());
  fs::copy_file(std::string(KESTRIX_TEST_DATA) + "/dropfiles/real/" + real, to);
}

void RecipeInstall::add_list_line(const std::string& list, const std::string& line) const {
  std::ofstream(door_dir() + "/" + list, std::ios::binary | std::ios::app) << line << "\n";
}

std::vector<std::string> RecipeInstall::log_texts() const {
  std::vector<std::string> texts;
  std::ifstream log(door_dir() + "/TARNWELL.LOG", std::ios::binary);
  for (std::string line; std::getline(log, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Keeps lines that start with '>' and drops their first 12 characters; a 13-character line
    // yields one.
    if (line.size() > 12 && line[0] == '>') texts.push_back(line.substr(12));
  }
  return texts;
}

}  // namespace e2e
