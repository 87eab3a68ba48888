// Platform services (plat) and kx_copy_text (util): multitasker detection
// and time-slice release, directory scans, find first/next, DOS times.
#include "door/plat/plat.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "door/util/util.h"
#include "files_test_support.h"
#include "host/fake/fake_host.h"

namespace {

using files_test::TempDir;
using host::fake::FakeHost;

// The copy is cut to leave room for the terminator, and the rest of the destination is zeroed, so
// a 13-byte field holds at most 12 characters and no leftovers.
TEST(CopyText, StoresAtMostSizeMinusOneCharactersAndFillsWithNuls) {
  static const struct {
    const char* source;
    const char* stored;
  } cases[] = {
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKL"},  // 20 characters into 13 bytes
      {"HELLO", "HELLO"},
      {"", ""},
      {"EXACTLY12CHR", "EXACTLY12CHR"},
  };
  for (const auto& c : cases) {
    char dest[13];
    // Filled with a visible character so that a byte the copy skipped would fail the loop below.
    std::memset(dest, 'X', sizeof dest);
    kx_copy_text(dest, c.source, sizeof dest);
    EXPECT_STREQ(dest, c.stored) << c.source;
    for (size_t i = std::strlen(c.stored); i < sizeof dest; ++i) {
      EXPECT_EQ(dest[i], '\0') << c.source << " at " << i;
    }
  }
  // With size 1 there is room for the terminator alone.
  char one = 'X';
  kx_copy_text(&one, "anything", 1);
  EXPECT_EQ(one, '\0');
}

// OS/2 is recognised by its DOS version, then DESQview is asked, then Windows. The OS/2 2.x and
// DESQview cases also carry a Windows answer of 3, which must lose to the earlier match. For
// Windows both 00h and 80h mean absent.
TEST(Multitasker, DetectionTakesTheFirstThatAnswersAndYieldsToIt) {
  static const struct {
    const char* name;
    // Major version in the low byte, minor in the high byte: 0x1606 is 6.22 and 0x0014 is 20.0.
    uint16_t version;
    uint8_t desqview_al, windows_al;
    uint8_t kind;
    const char* yield_call;
  } cases[] = {
      {"plain DOS", 0x1606, 0xFF, 0x00, kestrix::kMultitaskerNone, "dos_idle"},
      {"OS/2 2.x (DOS 20.x)", 0x0014, 0x00, 0x03, kestrix::kMultitaskerOs2, "dos_idle"},
      {"OS/2 1.x (DOS 10.x)", 0x000A, 0xFF, 0x00, kestrix::kMultitaskerOs2, "dos_idle"},
      {"DESQview", 0x1606, 0x02, 0x03, kestrix::kMultitaskerDesqview, "desqview_release"},
      {"Windows enhanced mode", 0x1606, 0xFF, 0x03, kestrix::kMultitaskerWindows, "windows_release"},
      {"Windows absent, AL=80h", 0x1606, 0xFF, 0x80, kestrix::kMultitaskerNone, "dos_idle"},
  };
  for (const auto& c : cases) {
    FakeHost fake;
    fake.multitasker.version = c.version;
    fake.multitasker.desqview_al = c.desqview_al;
    fake.multitasker.windows_al = c.windows_al;
    detect_multitasker();
    EXPECT_EQ(kestrix::multitasker_kind, c.kind) << c.name;
    // Drops the calls made by detection, so that what is counted next comes from the yield alone.
    fake.multitasker.calls.clear();
    kx_yield_cpu();
    ASSERT_EQ(fake.multitasker.calls.size(), 1u) << c.name << ": one call and nothing else";
    EXPECT_EQ(fake.multitasker.calls[0], c.yield_call) << c.name;
  }
  // The kind is a global that outlives the fake host, so it is put back for later tests.
  kestrix::multitasker_kind = kestrix::kMultitaskerNone;
}

TEST(DosTime, UnpacksToTheCalendarTimeOfThatLocalMoment) {
  FakeHost fake;
  // The year counts from 1980, so 14 is 1994; month and day fill the low nine bits. Seconds are
  // stored halved: 21 stands for 42.
  const uint16_t date = (14 << 9) | (12 << 5) | 5;     // 1994-12-05
  const uint16_t time = (13 << 11) | (7 << 5) | 21;    // 13:07:42, seconds field 21
  EXPECT_EQ(kx_dos_time_to_calendar(date, time), 786632862u);
  fake.clock.utc_offset_seconds = 3600;  // an hour east of UTC: the same wall time is earlier
  EXPECT_EQ(kx_dos_time_to_calendar(date, time), 786632862u - 3600);
  // The one-hour offset set above still applies here.
  EXPECT_EQ(kx_dos_time_to_calendar((0 << 9) | (1 << 5) | 1, 0), 315532800u - 3600) << "1980-01-01";
}

class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("DOOR.SYS", "0123456789");
    stamp = files_test::stamp_1994_12_05_130742(dir.path("DOOR.SYS"));
  }
  std::string in_dir(const char* pattern) const { return dir.root() + "\\" + pattern; }
  TempDir dir;
  time_t stamp = 0;
};

TEST_F(ScanTest, OneMatchingFileGivesOneEntryThenNoMore) {
  // The real clock: file stamps are the host's local time, and so is the
  // conversion back.
  dir_info* scan = nullptr;
  ASSERT_EQ(kx_scan_begin(in_dir("door.sys").c_str(), 0, &scan), KX_SCAN_OK);
  ASSERT_NE(scan, nullptr);
  dir_entry entry;
  // The pattern keeps a field that the scan failed to set from passing as a plausible zero.
  std::memset(&entry, 0x55, sizeof entry);
  ASSERT_EQ(kx_scan_next(scan, &entry), KX_SCAN_OK);
  // The lower-case pattern finds the upper-case file, and the entry carries the name as stored on
  // disk.
  EXPECT_STREQ(entry.name, "DOOR.SYS");
  EXPECT_EQ(entry.size, 10u);
  EXPECT_EQ(entry.attributes, host::kAttrArchive);
  EXPECT_EQ(entry.modified, static_cast<uint32_t>(stamp));
  const dir_entry before = entry;
  EXPECT_EQ(kx_scan_next(scan, &entry), KX_SCAN_NO_MORE);
  EXPECT_EQ(std::memcmp(&entry, &before, sizeof entry), 0) << "the entry is left untouched";
  kx_scan_end(scan);
}

TEST_F(ScanTest, NoMatchLeavesTheHandleAlone) {
  // A made-up address that is compared but not dereferenced. A missing file and a missing
  // directory both leave the caller's pointer unchanged, so there is no scan to end.
  dir_info* const untouched = reinterpret_cast<dir_info*>(0x1234);
  dir_info* scan = untouched;
  EXPECT_EQ(kx_scan_begin(in_dir("DORINFO1.DEF").c_str(), 0, &scan), KX_SCAN_NO_MATCH);
  EXPECT_EQ(kx_scan_begin(in_dir("nodir\\*.*").c_str(), 0, &scan), KX_SCAN_NO_MATCH);
  EXPECT_EQ(scan, untouched);
}

// The mask adds directories and hidden entries to the normal files; it does not restrict the scan
// to them. Read-only files appear even with mask 0, and a name starting with a dot counts as
// hidden. The expected names are in byte order, capitals before small letters.
TEST_F(ScanTest, TheAttributeMaskDecidesWhichEntriesAScanSees) {
  dir.write("locked.txt", "");
  chmod(dir.path("locked.txt").c_str(), 0444);
  dir.make_dir("NODE1");
  dir.write(".hidden", "");
  static const struct {
    const char* pattern;
    uint16_t mask;
    const char* names;
  } cases[] = {
      {"*.*", 0, "DOOR.SYS locked.txt"},  // normal files, read-only among them
      {"*.*", host::kAttrDirectory, ". .. DOOR.SYS NODE1 locked.txt"},
      {"node1", 0, ""},
      {"node1", 0x31, "NODE1"},  // what the file-access test asks with
      {".hidden", 0, ""},
      {".hidden", host::kAttrHidden, ".hidden"},
  };
  for (const auto& c : cases) {
    std::string names;
    dir_info* scan = nullptr;
    // When nothing matches, no scan was opened, so names stays empty and kx_scan_end is skipped.
    if (kx_scan_begin(in_dir(c.pattern).c_str(), c.mask, &scan) == KX_SCAN_OK) {
      dir_entry entry;
      while (kx_scan_next(scan, &entry) == KX_SCAN_OK) names += (names.empty() ? "" : " ") + std::string(entry.name);
      kx_scan_end(scan);
    }
    EXPECT_EQ(names, c.names) << c.pattern << " mask " << c.mask;
  }
}

TEST_F(ScanTest, TwoScansDoNotDisturbEachOther) {
  TempDir other;
  other.write("A.TXT", "");
  other.write("B.TXT", "");
  dir.write("C.TXT", "");
  dir.write("D.TXT", "");
  dir_info* first = nullptr;
  dir_info* second = nullptr;
  ASSERT_EQ(kx_scan_begin((other.root() + "/*.TXT").c_str(), 0, &first), KX_SCAN_OK);
  ASSERT_EQ(kx_scan_begin(in_dir("*.TXT").c_str(), 0, &second), KX_SCAN_OK);
  dir_entry entry;
  std::string order;
  // The scans are read in turn, so a position shared between them would skip or repeat names
  // instead of giving A, C, B, D.
  for (dir_info* scan : {first, second, first, second}) {
    ASSERT_EQ(kx_scan_next(scan, &entry), KX_SCAN_OK);
    order += entry.name[0];
  }
  EXPECT_EQ(order, "ACBD");
  EXPECT_EQ(kx_scan_next(first, &entry), KX_SCAN_NO_MORE);
  EXPECT_EQ(kx_scan_next(second, &entry), KX_SCAN_NO_MORE);
  kx_scan_end(first);
  kx_scan_end(second);
}

// Here the search state lives in the caller's block, which the next call must be given unchanged;
// there is no end call.
TEST_F(ScanTest, FindFirstAndNextAnswerZeroOrMinusOne) {
  uint8_t block[host::kFindBlockSize];
  EXPECT_EQ(kx_find_first(in_dir("DOOR.SYS").c_str(), block, 0), 0);
  EXPECT_EQ(kx_find_next(block), -1);
  EXPECT_EQ(kx_find_first(in_dir("NONE.*").c_str(), block, 0), -1);
}

}  // namespace
