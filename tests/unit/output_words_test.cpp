// The readers' string operations: first word, the text after it, and names
// in proper case.

#include <gtest/gtest.h>

#include <string>

#include "door/base/library_state.h"
#include "door/term/output.h"
#include "output_test_fixture.h"
#include "tests/harness/fake_session.h"

namespace {

using Words = term_test::TermTest;

TEST_F(Words, CapitaliseName) {
  // A letter is raised only at the start or straight after a separator. In "2ND" the digit takes
  // the first place, so N and D are lowered, and 0x8E does the same to "LLO".
  static const struct {
    const char* name;
    const char* input;
    const char* expected;
  } cases[] = {
      {"apostrophe starts no part, hyphen does", "jOHN o'brien-smith\n", "John O'brien-Smith"},
      {"empty", "", ""},
      {"only a line feed", "\n", ""},
      {"one line feed goes", "MARY-JANE\n\n", "Mary-Jane\n"},
      {"every separator", "a,b\tc d-e.f", "A,B\tC D-E.F"},
      {"separator at the end", "jim-", "Jim-"},
      {"leading blank", " bob", " Bob"},
      {"digits and code page 437 letters stay", "\x8e" "LLO 2ND", "\x8e" "llo 2nd"},
  };
  for (const auto& c : cases) {
    // Casing works in place, so the literal is first copied into a writable buffer.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", c.input);
    kx_capitalise_name(buffer);
    EXPECT_EQ(std::string(buffer), c.expected) << c.name;
  }
}

// The readers proper-case names while session start is under way, and a
// fuzz target runs them with no session at all: casing must start none.
TEST(WordsOutsideASession, CapitalisingStartsNoSession) {
  harness::HeldStart library(harness::Start::kNone);
  char name[] = "bOB hOPE";
  kx_capitalise_name(name);
  EXPECT_EQ(std::string(name), "Bob Hope");
  EXPECT_EQ(kestrix::session_started, 0);
}

TEST_F(Words, FirstWordAndTheRest) {
  // Only a space ends the first word. The blanks straight after it are skipped, but later runs
  // stay, as in "b  c".
  static const struct {
    const char* name;
    const char* input;
    const char* first;
    const char* rest;
  } cases[] = {
      {"two words", "John Smith", "John", "Smith"},
      {"many blanks between", "a   b  c", "a", "b  c"},
      {"one word", "alone", "alone", ""},
      {"leading blank: no first word", "  lead", "", "lead"},
      {"trailing blanks", "word   ", "word", ""},
      {"a tab is not a blank", "a\tb c", "a\tb", "c"},
      {"empty", "", "", ""},
  };
  for (const auto& c : cases) {
    char destination[64];
    // The filler holds no zero byte, so a terminator that kx_first_word failed to write would show
    // up, even for empty input.
    std::memset(destination, 'x', sizeof destination);
    // This compares addresses, not text: the function must return the buffer it was given.
    EXPECT_EQ(kx_first_word(c.input, destination), destination) << c.name;
    EXPECT_EQ(std::string(destination), c.first) << c.name;
    EXPECT_EQ(std::string(kx_after_first_word(c.input)), c.rest) << c.name;
  }
}

TEST_F(Words, FirstWordInPlace) {
  char text[] = "Jane Doe";
  // Source and destination are the same array, so the terminator replaces the blank at index 4 and
  // the rest of the name can no longer be read from it.
  kx_first_word(text, text);
  EXPECT_EQ(std::string(text), "Jane");
}

}  // namespace
