// The table of drop-file formats: the search ranks leave no format out, and
// each kind a reader gives has one form, which says what is written back.
#include <gtest/gtest.h>

#include <set>

#include "door/base/base.h"
#include "door/session/dropfile_formats.h"
#include "door/session/writeback_lines.h"

namespace {

// Distinct ranks whose lowest is 0 and whose highest is the count less one must be exactly 0 to
// count - 1. Ranks 0, 1 and 3 would give a count of 3 but a highest of 3 instead of 2, and fail.
TEST(DropFormats, SearchRanksRunFromZeroWithoutGapOrTie) {
  std::set<int> ranks;
  int searched = 0;
  for (const kestrix::DropFormat& format : kestrix::drop_formats()) {
    if (format.search_rank == kestrix::kNotSearched) continue;
    ++searched;
    EXPECT_TRUE(ranks.insert(format.search_rank).second) << "rank " << format.search_rank << " twice";
  }
  // Stops the test before begin() and rbegin() of an empty set are dereferenced.
  ASSERT_FALSE(ranks.empty());
  EXPECT_EQ(*ranks.begin(), 0);
  EXPECT_EQ(*ranks.rbegin(), searched - 1);
}

// The kinds are listed by hand, so a new one is checked only once it has a row here. Having no
// lines to write back does not mean carrying no record: the Exitinfo kinds have 0 lines and kYes.
TEST(DropFormats, EachKindHasOneFormAndItsLines) {
  static const struct {
    uint8_t kind;
    size_t lines;  // written back
    kestrix::CarriesRecord record;
  } cases[] = {
      {kestrix::kDropDorinfo, 0, kestrix::CarriesRecord::kNo},
      {kestrix::kDropExitinfo476, 0, kestrix::CarriesRecord::kYes},
      {kestrix::kDropExitinfo644, 0, kestrix::CarriesRecord::kYes},
      {kestrix::kDropExitinfoExtended, 0, kestrix::CarriesRecord::kYes},
      {kestrix::kDropExitinfoFull, 0, kestrix::CarriesRecord::kYes},
      {kestrix::kDropChainTxt, 30, kestrix::CarriesRecord::kYes},
      {kestrix::kDropSfdoorsDat, 33, kestrix::CarriesRecord::kYes},
      {kestrix::kDropCallinfoBbs, 0, kestrix::CarriesRecord::kNo},
      {kestrix::kDropDoorSys, 31, kestrix::CarriesRecord::kYes},
      {kestrix::kDropDoorSys52, 52, kestrix::CarriesRecord::kYes},
      {kestrix::kDropDoorSysShort, 5, kestrix::CarriesRecord::kNo},
      {kestrix::kDropDoor32Sys, 0, kestrix::CarriesRecord::kWhenGiven},
      {kestrix::kDropBbsdevDrp, 0, kestrix::CarriesRecord::kNo},
  };
  for (const auto& c : cases) {
    const kestrix::DropForm* form = kestrix::form_of_kind(c.kind);
    ASSERT_NE(form, nullptr) << "kind " << int{c.kind};
    EXPECT_EQ(form->write_back.size(), c.lines) << "kind " << int{c.kind};
    // The line count is asked for by both routes, the form itself and the lookup by kind, so the
    // two cannot drift apart in length.
    EXPECT_EQ(kestrix::writeback::lines_for_kind(c.kind).size(), c.lines) << "kind " << int{c.kind};
    EXPECT_EQ(form->record, c.record) << "kind " << int{c.kind};
  }
  // Kinds without a file have no form, yet lines_for_kind must still answer with an empty list for
  // them.
  for (uint8_t no_file : {kestrix::kDropCustom, kestrix::kDropNone}) {
    EXPECT_EQ(kestrix::form_of_kind(no_file), nullptr) << int{no_file};
    EXPECT_TRUE(kestrix::writeback::lines_for_kind(no_file).empty()) << int{no_file};
  }
}

}  // namespace
