// Finding the program: extensions, the bare name, PATH in its DOS and host
// forms, and the path limits.
#include <string>
#include <vector>

#include "program_test_fixture.h"

namespace {

using program_test::ProgramTest;

using ProgramSearch = ProgramTest;

// The asked path includes its directory, so these rows test the choice among names in one place
// and not the PATH search.
TEST_F(ProgramSearch, ExtensionsAreTriedComThenExeThenTheBareName) {
  static const struct {
    const char* name;
    std::vector<const char*> files;  // made in the directory "bin"
    const char* asked;               // under "bin"
    const char* runs;                // under "bin"; null = nothing runs (-1, error 2)
  } cases[] = {
      {"com before exe", {"prog.com", "prog.exe", "prog"}, "prog", "prog.com"},
      {"exe before the bare name", {"prog.exe", "prog"}, "prog", "prog.exe"},
      {"the bare name last", {"prog"}, "prog", "prog"},
      {"a batch file is never found", {"prog.bat"}, "prog", nullptr},
      {"a name with a dot must exist", {"prog", "prog.com"}, "prog.x", nullptr},
      {"a name with a dot runs as written", {"prog.bat"}, "prog.bat", "prog.bat"},
      {"names are found without regard to case", {"PROG.EXE"}, "Prog", "PROG.EXE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each row, since a prog.com left by an earlier row would win over the
    // files under test.
    files_test::TempDir here;
    here.make_dir("bin");
    // No execute permission is needed, because the fake process records the request and starts
    // nothing.
    for (const char* file : c.files) here.write(std::string("bin/") + file, "x");
    process.spawned.clear();

    const int result = kx_run_program(0, here.path(std::string("bin/") + c.asked).c_str(), nullptr, nullptr);
    if (c.runs) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(ran(), here.path(std::string("bin/") + c.runs));
    } else {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(kestrix::run_error, 2);
      // A spawn refused with error 2 would give the same result and error; the empty record shows
      // that nothing was even tried.
      EXPECT_EQ(ran(), "");
    }
  }
}

// The directory bin/prog matches the bare name, but existing is not enough: the run must end as
// not found without a spawn.
TEST_F(ProgramSearch, ABareNameMustBeAFile) {
  dir.make_dir("bin");
  dir.make_dir("bin/prog");
  EXPECT_EQ(kx_run_program(0, dir.path("bin/prog").c_str(), nullptr, nullptr), -1);
  EXPECT_EQ(kestrix::run_error, 2);
  EXPECT_EQ(ran(), "");
}

TEST_F(ProgramSearch, PathIsSearchedInBothForms) {
  // Directories a, b and sub/ under the temporary directory, each with
  // prog.com; PATH texts use {a}, {b}... for their paths.
  for (const char* sub : {"a", "b", "c"}) {
    dir.make_dir(sub);
    dir.write(std::string(sub) + "/prog.com", "x");
  }
  dir.make_dir("d");
  dir.make_dir("d/tools");
  dir.write("d/tools/prog.com", "x");
  auto expand = [&](std::string text) {
    for (const char* sub : {"a", "b", "c", "d", "empty"}) {
      const std::string key = std::string("{") + sub + "}";
      // Repeats until the key is gone, which ends only because the directory's path does not
      // contain the key itself.
      for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), dir.path(sub));
    }
    return text;
  };
  dir.make_dir("empty");

  static const struct {
    const char* name;
    // Entries are tried in the order written: "{empty}:{c}:{a}" runs c's program although a has
    // one too. In "C:{empty};C:{a}" the colons belong to the drive letters, so the text splits
    // into two entries and not four.
    const char* path;   // null = PATH unset
    // The "no search" rows put {a}, which holds prog.com, on PATH: finding nothing proves that
    // PATH was not consulted. "tools/prog" is joined to each entry, so {d} gives d/tools/prog.com.
    const char* asked;
    const char* runs;   // under the temporary directory; null = -1, error 2
  } cases[] = {
      {"DOS separators", "{empty};{b}", "prog", "b/prog.com"},
      {"host separators", "{empty}:{c}:{a}", "prog", "c/prog.com"},
      {"both kinds without drive letters", "{empty};{b}:{a}", "prog", "b/prog.com"},
      {"empty entries are skipped", ";;{a}", "prog", "a/prog.com"},
      {"an entry ending in a separator", "{empty}/;{b}/", "prog", "b/prog.com"},
      {"drive letters keep ';' alone", "C:{empty};C:{a}", "prog", "a/prog.com"},
      {"a relative directory part is searched", "{empty};{d}", "tools/prog", "d/tools/prog.com"},
      {"not on PATH", "{empty}", "prog", nullptr},
      {"PATH unset", nullptr, "prog", nullptr},
      {"a leading separator: no search", "{a}", "/prog", nullptr},
      {"a missing absolute directory: no search", "{a}", "/no/such/dir/prog", nullptr},
      {"a drive letter: no search", "{a}", "C:prog", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    process.spawned.clear();
    if (c.path) {
      process.env["PATH"] = expand(c.path);
    } else {
      // The row before left PATH set, so unset has to be made explicitly.
      process.env.erase("PATH");
    }
    const int result = kx_run_program(0, c.asked, nullptr, nullptr);
    if (c.runs) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(ran(), dir.path(c.runs));
    } else {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(kestrix::run_error, 2);
      EXPECT_EQ(ran(), "");
    }
  }
}

TEST_F(ProgramSearch, PathEntriesOfMoreThan66CharactersAreSkipped) {
  // A directory whose full path has exactly `length` characters, holding
  // prog.com.
  auto directory_of_length = [&](size_t length, char fill) {
    // What remains after the root and one separator: with a root of 20 characters, 66 - 20 - 1 =
    // 45 fill characters. The root must be shorter than `length` - 1, or the unsigned subtraction
    // leaves no usable name.
    const std::string relative(length - dir.root().size() - 1, fill);
    dir.make_dir(relative);
    dir.write(relative + "/prog.com", "x");
    return dir.path(relative);
  };
  const std::string at_66 = directory_of_length(66, 'L');
  const std::string at_67 = directory_of_length(67, 'M');
  dir.make_dir("short");
  dir.write("short/prog.com", "x");
  dir.make_dir("empty");
  // The rows mean something only if the two paths lie exactly on either side of the limit, so the
  // helper's arithmetic is checked first.
  ASSERT_EQ(at_66.size(), 66u);
  ASSERT_EQ(at_67.size(), 67u);

  static const struct {
    const char* name;
    const char* path;  // {66}, {67}, {short}, {empty}
    // Both long directories hold prog.com. In the last row, therefore, "not found" can come only
    // from the entry's length and not from a missing file.
    const char* runs;  // "66", "short" or null
  } cases[] = {
      {"66 characters are used", "{66};{short}", "66"},
      {"67 characters are skipped", "{67};{short}", "short"},
      {"67 as the last entry ends the search", "{empty};{67}", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = c.path;
    const std::pair<const char*, std::string> keys[] = {
        {"{66}", at_66}, {"{67}", at_67}, {"{short}", dir.path("short")}, {"{empty}", dir.path("empty")}};
    for (const auto& [key, value] : keys) {
      // Replaces one occurrence, which is enough as no row uses a key twice.
      if (const size_t at = path.find(key); at != std::string::npos) path.replace(at, std::strlen(key), value);
    }
    process.env["PATH"] = path;
    process.spawned.clear();
    const int result = kx_run_program(0, "prog", nullptr, nullptr);
    if (c.runs) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(ran(), (std::string(c.runs) == "66" ? at_66 : dir.path("short")) + "/prog.com");
    } else {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(kestrix::run_error, 2);
      EXPECT_EQ(ran(), "");
    }
  }
}

TEST_F(ProgramSearch, ABareNameTheHostRefusesDoesNotEndTheSearch) {
  dir.make_dir("a");
  dir.make_dir("b");
  const std::string refused = program("a/prog");
  const std::string usable = program("b/prog");
  // program() makes the file executable, so the refusal comes from this entry alone. It holds for
  // both rows, and b/prog is unaffected.
  process.refusals[refused] = 5;  // access denied: no execute permission

  static const struct {
    const char* name;
    const char* path;
    int result, error;
    // Refused spawns count too. With "{a}:{b}" a/prog is refused with 5 and b/prog runs: two
    // attempts, and the 5 must not remain in run_error. With "{a}" there is nothing left to try,
    // so the 5 is reported after one.
    size_t attempts;
  } cases[] = {
      {"the next directory's program runs", "{a}:{b}", 0, 0, 2},
      {"alone, the refusal is the answer", "{a}", -1, 5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = c.path;
    for (const char* key : {"{a}", "{b}"}) {
      if (const size_t at = path.find(key); at != std::string::npos) {
        // 3 is the length of "{a}", and the letter between the braces is the directory's name.
        path.replace(at, 3, dir.path(std::string(1, key[1])));
      }
    }
    process.env["PATH"] = path;
    process.spawned.clear();
    // Cleared for each row, so that the 0 or 5 checked below belongs to this run.
    kestrix::run_error = 0;
    EXPECT_EQ(kx_run_program(0, "prog", nullptr, nullptr), c.result);
    EXPECT_EQ(kestrix::run_error, c.error);
    ASSERT_EQ(process.spawned.size(), c.attempts);
    // The last attempt decides the outcome: b/prog after two, a/prog after one. The count asserted
    // above also guarantees that there is a last element.
    EXPECT_EQ(process.spawned.back().path, c.attempts == 2 ? usable : refused);
  }
}

TEST_F(ProgramSearch, PathsLongerThanTheLimitAreRefused) {
  // With ".com" the path must fit in 79 characters.
  auto name_for = [&](size_t total) { return std::string(total - dir.root().size() - 1, 'p'); };
  // 75 + 4 for ".com" makes 79 and fits; 76 + 4 makes 80 and does not.
  for (const size_t length : {75u, 76u}) {
    SCOPED_TRACE(length);
    const std::string name = name_for(length);
    dir.write(name + ".com", "x");
    // The bare name exists as well. At 76 characters it would itself fit in 79, yet nothing runs:
    // room for the extension is required even when the bare name could have been used.
    dir.write(name, "x");
    process.spawned.clear();
    const int result = kx_run_program(0, dir.path(name).c_str(), nullptr, nullptr);
    if (length == 75) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(ran(), dir.path(name) + ".com");
    } else {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(kestrix::run_error, 2);
      EXPECT_EQ(ran(), "");
    }
  }
}

}  // namespace
