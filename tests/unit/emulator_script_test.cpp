// The emulator's golden scripts: every tests/data/emulator/*.test file is a
// list of small cases, each pushing bytes into the emulator (local side
// only) and expecting cells, the cursor and the attribute.
//
// Script lines:
//   ! name               starts a case: blank 80 x 25 page, attribute 7,
//                        emulator reset, files sent raw
//   PUSH bytes...        kx_write_emulated of the bytes; several PUSH lines
//                        are several calls, so a sequence can be split
//   CELL c,r "text" [aa] the glyphs from column c of row r (and, if given,
//                        their attribute in hex)
//   CURSOR c,r           the screen's cursor
//   ATTR aa              the screen's attribute and current_attribute
//   LETTERS              every cell of row r holds the letter 'A' + r - 1
//   MOVE c,r             puts the cursor there (phys_move_cursor)
//   RAW 0|1              send_files_raw
// Bytes are hex pairs (1b 5b) or quoted strings with \e \r \n \t \\ \"
// and \xNN. A # starts a comment line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door/term/emulator.h"
#include "emulator_script_bytes.h"
#include "emulator_test_fixture.h"

namespace {

using emulator_script::read_bytes;
using emulator_script::read_quoted;
using emulator_test::EmulatorTest;

struct Script {
  std::string file;
  int line = 0;
  std::string case_name;
  std::string where() const { return file + ":" + std::to_string(line) + " [" + case_name + "]"; }
};

bool read_position(std::istream& in, int* column, int* row) {
  char comma = 0;
  return static_cast<bool>(in >> *column >> comma >> *row) && comma == ',';
}

class EmulatorScripts : public EmulatorTest {
 protected:
  void start_case(const std::string& name, Script* script) {
    script->case_name = name;
    phys_setup();
    kestrix::emulator_reset();
    kx_control.current_attribute = -1;
    kx_control.send_files_raw = 1;
  }

  // One script line; failures name the file, line and case.
  void run_line(const std::string& command, std::istream& in, Script* script) {
    const std::string where = script->where();
    int column = 0;
    int row = 0;
    if (command == "PUSH") {
      std::string bytes;
      ASSERT_TRUE(read_bytes(in, &bytes)) << where << ": bad bytes";
      kx_write_emulated(bytes.c_str(), 0);
    } else if (command == "CELL") {
      ASSERT_TRUE(read_position(in, &column, &row)) << where;
      in >> std::ws;
      ASSERT_EQ(in.get(), '"') << where;
      std::string expected;
      ASSERT_TRUE(read_quoted(in, &expected)) << where;
      const int last = column + static_cast<int>(expected.size()) - 1;
      EXPECT_EQ(text(row, column, last), expected) << where;
      std::string attribute_hex;
      if (in >> attribute_hex) {
        const int expected_attribute = std::stoi(attribute_hex, nullptr, 16);
        for (int c = column; c <= last; ++c) {
          EXPECT_EQ(attribute(c, row), expected_attribute) << where << " column " << c;
        }
      }
    } else if (command == "CURSOR") {
      ASSERT_TRUE(read_position(in, &column, &row)) << where;
      EXPECT_EQ(cursor(), std::make_pair(column, row)) << where;
    } else if (command == "ATTR") {
      std::string hex;
      in >> hex;
      const int expected = std::stoi(hex, nullptr, 16);
      EXPECT_EQ(phys_attribute, expected) << where;
      EXPECT_EQ(kx_control.current_attribute, expected) << where << " (current_attribute)";
    } else if (command == "LETTERS") {
      letter_rows();
    } else if (command == "MOVE") {
      ASSERT_TRUE(read_position(in, &column, &row)) << where;
      phys_move_cursor(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
    } else if (command == "RAW") {
      int raw = 1;
      in >> raw;
      kx_control.send_files_raw = static_cast<uint8_t>(raw);
    } else {
      ADD_FAILURE() << where << ": unknown command " << command;
    }
  }

  void run_script(const std::filesystem::path& path) {
    std::ifstream file(path);
    ASSERT_TRUE(file) << path;
    Script script;
    script.file = path.filename().string();
    int cases = 0;
    for (std::string line; std::getline(file, line);) {
      ++script.line;
      if (line.empty() || line[0] == '#') continue;
      if (line[0] == '!') {
        start_case(line.substr(line.find_first_not_of("! ")), &script);
        ++cases;
        continue;
      }
      ASSERT_GT(cases, 0) << script.where() << ": a command before the first case";
      std::istringstream in(line);
      std::string command;
      in >> command;
      run_line(command, in, &script);
    }
    EXPECT_GT(cases, 0) << path << " holds no case";
  }
};

TEST_F(EmulatorScripts, EveryGoldenScriptHolds) {
  const std::filesystem::path directory = std::filesystem::path(KESTRIX_TEST_DATA) / "emulator";
  std::vector<std::filesystem::path> scripts;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().extension() == ".test") scripts.push_back(entry.path());
  }
  ASSERT_FALSE(scripts.empty()) << directory;
  std::sort(scripts.begin(), scripts.end());
  for (const auto& path : scripts) {
    SCOPED_TRACE(path.filename().string());
    run_script(path);
  }
}

}  // namespace
