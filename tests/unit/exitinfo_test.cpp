// EXITINFO.BBS in its four sizes: what is read, that a write-back returns
// every byte the door does not interpret unchanged, and where the fields
// the door changed go.
#include <sys/stat.h>

#include <string>

#include "door/session/exitinfo.h"
#include "door/util/util.h"
#include "dropfile_test_support.h"

namespace {

using dropfile_test::DropFileTest;
using dropfile_test::read_file;
using dropfile_test::sample_path;

// Reads two bytes of the record, low byte first. Both go through uint8_t because a plain char may
// be signed, and a byte such as 0xC2 would otherwise spread its sign over the result. Bytes 0x60
// 0x09 give 0x0960, or 2400.
uint16_t le16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}
// Two 16-bit halves, low half first. 150000 is stored as F0 49 02 00: 0x49F0 is 18928, and 2 *
// 65536 brings it to 150000.
uint32_t le32(const std::string& bytes, size_t at) {
  return le16(bytes, at) | uint32_t{le16(bytes, at + 2)} << 16;
}
// The length-prefixed string at `at`.
std::string prefixed(const std::string& bytes, size_t at) {
  // The first byte counts the characters after it. Whatever lies beyond that count in the string's
  // room is left out, so a shorter name written over a longer one compares correctly.
  return bytes.substr(at + 1, static_cast<uint8_t>(bytes[at]));
}

// Each test puts a file in place with load(), changes fields of kx_control or none, saves, and
// checks the raw bytes at their offsets. The record read by load() stays in the library until the
// save, so the two calls come in pairs.
class ExitinfoTest : public DropFileTest {
 protected:
  void TearDown() override {
    kestrix::save_exitinfo_bbs();  // releases any record buffer left
    DropFileTest::TearDown();
  }
  // Puts `bytes` in place as EXITINFO.BBS and reads it.
  void load(const std::string& bytes) {
    dir.write("EXITINFO.BBS", bytes);
    // Clears what an earlier load left, so that a field the reader skips cannot pass on the last
    // sample's value. The kind is set to kDropNone for the same reason: a file refused for its
    // length must still show it.
    std::memset(&kx_control, 0, sizeof kx_control);
    kx_control.dropfile_kind = kestrix::kDropNone;
    kestrix::load_exitinfo_bbs();
  }
  // Writes back with the door having taken no time from the caller.
  std::string save_unchanged() {
    // The save works out the time used from these two. With the start set to now and the starting
    // minutes equal to those left, both differences are zero and the time fields keep their
    // values.
    kestrix::session_start_time = fake.clock.seconds();
    kestrix::start_minutes_left = kx_control.caller_minutes_left;
    kestrix::save_exitinfo_bbs();
    return dir.read("EXITINFO.BBS");
  }
};

// In order of record size: 476, 644, 1493 and 2363 bytes. The tests pick a variant by its index
// here, so the order matters.
const char* const kSamples[] = {
    "EXITINFO.BBS/ra1_476.BBS",
    "EXITINFO.BBS/qbbs275_644.BBS",
    "EXITINFO.BBS/ra111_1493.BBS",
    "EXITINFO.BBS/ra2_2363.BBS",
};

// The table holds what every variant carries, with the few values that differ between samples.
// Fields that only some variants have are checked after the loop, each time from a fresh load.
TEST_F(ExitinfoTest, TheFourSamplesAreReadAsTheirListingsSay) {
  static const struct {
    const char* sample;
    uint8_t kind, extended;
    uint32_t baud;
    const char* city;
    const char* data_phone;
    uint32_t download_kb, last_read;
    uint16_t record;
    uint8_t wants_chat;
    const char* login_time;
  } cases[] = {
      {kSamples[0], kestrix::kDropExitinfo476, 0, 2400, "Duluth, MN", "218-555-0101", 4100, 1544, 56, 0, "21:02"},
      {kSamples[1], kestrix::kDropExitinfo644, 0, 2400, "Duluth, MN", "218-555-0101", 4100, 0, 56, 1, "21:02"},
      {kSamples[2], kestrix::kDropExitinfoExtended, 1, 9600, "Duluth, MN", "218-555-0101", 4100, 1544, 56, 0, "21:02"},
      {kSamples[3], kestrix::kDropExitinfoFull, 1, 38400, "Duluth, MN", "(218) 555-0101", 148900, 70211, 56, 1,
       "21:02"},
  };
  for (const auto& c : cases) {
    load(read_file(sample_path(c.sample)));
    EXPECT_EQ(kx_control.dropfile_kind, c.kind) << c.sample;
    EXPECT_EQ(kx_control.exitinfo_loaded, 1) << c.sample;
    EXPECT_EQ(kx_control.exitinfo_extended, c.extended) << c.sample;
    EXPECT_EQ(kx_control.baud, c.baud) << c.sample;
    EXPECT_EQ(kx_control.board_call_count, 10234u) << c.sample;
    EXPECT_STREQ(kx_control.last_caller_name, "JOHN DOE") << c.sample;
    EXPECT_STREQ(kx_control.caller_name, "Margaret O'Brien") << c.sample;
    EXPECT_STREQ(kx_control.caller_city, c.city) << c.sample;
    EXPECT_STREQ(kx_control.caller_data_phone, c.data_phone) << c.sample;
    // 14 is 8 + 4 + 2; the ANSI and more-prompt switches checked next come from the 8 and the 4.
    EXPECT_EQ(kx_control.caller_flags, 14) << c.sample;
    EXPECT_EQ(kx_control.caller_ansi, 1) << c.sample << ": flag 8";
    EXPECT_EQ(kx_control.more_prompts_on, 1) << c.sample << ": flag 4";
    EXPECT_EQ(kx_control.caller_avatar, 0) << c.sample;
    EXPECT_EQ(kx_control.caller_security, 100) << c.sample;
    EXPECT_EQ(kx_control.caller_call_count, 88u) << c.sample;
    EXPECT_EQ(kx_control.caller_download_kb, c.download_kb) << c.sample;
    EXPECT_EQ(kx_control.caller_last_read, c.last_read) << c.sample;
    EXPECT_EQ(kx_control.caller_record, c.record) << c.sample;
    EXPECT_EQ(kx_control.caller_wants_chat, c.wants_chat) << c.sample;
    EXPECT_STREQ(kx_control.login_time, c.login_time) << c.sample;
    EXPECT_STREQ(kx_control.event_time, "04:00") << c.sample;
    EXPECT_EQ(kx_control.event_info[0], 100) << c.sample;
    EXPECT_EQ(kx_control.caller_flag_sets[0], 0x81) << c.sample;
  }
  // Fields of one variant only.
  load(read_file(sample_path(kSamples[1])));
  // The depth counts the list only. With a depth of 2 the entries 0 and 1 are the list, and entry
  // 2, just past it, is the current menu.
  EXPECT_EQ(kx_control.menu_stack_depth, 2);
  EXPECT_STREQ(kx_control.menu_stack[0], "MAIN");
  EXPECT_STREQ(kx_control.menu_stack[1], "FILES");
  EXPECT_STREQ(kx_control.menu_stack[2], "DOORS") << "the current menu follows the list";
  load(read_file(sample_path(kSamples[2])));
  EXPECT_STREQ(kx_control.caller_alias, "Maggie");
  EXPECT_STREQ(kx_control.caller_comment, "Long-time caller");
  EXPECT_EQ(kx_control.menu_stack_depth, 2);
  EXPECT_STREQ(kx_control.menu_stack[1], "DOORS");
  EXPECT_EQ(kx_control.caller_message_area, 3);
  EXPECT_EQ(kx_control.error_free_connection, 1);
  EXPECT_STREQ(kx_control.dropfile_created_time, "21:15");
  load(read_file(sample_path(kSamples[3])));
  EXPECT_STREQ(kx_control.caller_organisation, "Arrowhead Computer Club");
  EXPECT_STREQ(kx_control.caller_address[2], "Duluth MN 55802");
  EXPECT_STREQ(kx_control.caller_home_phone, "+1 218 555 0102");
  EXPECT_EQ(kx_control.caller_upload_kb, 71230u);
  EXPECT_EQ(kx_control.caller_minutes_left, 47);
  EXPECT_EQ(kx_control.caller_sex, 2);
  EXPECT_EQ(kx_control.caller_message_group, 1);
  EXPECT_EQ(kx_control.caller_credit, 500u);
  // A text too long for its field is dropped whole, not cut to fit.
  EXPECT_STREQ(kx_control.chat_reason, "") << "79 characters do not fit the 77 of the field";
}

// Every byte that is 0 in a sample becomes 1 to 5: unread ranges, the
// unused tails of strings and empty strings then all carry bytes that a
// careless write-back would lose, while every string still fits its room.
std::string filled(std::string bytes) {
  // Bytes that are not 0 stay, so the lengths of strings in use do not change. A run of zeros
  // becomes a repeating 1 to 5 by position (byte 7 becomes 3), which also shows up a block written
  // back one byte off.
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\0') bytes[i] = static_cast<char>(1 + i % 5);
  return bytes;
}

// Each sample goes through twice, as it is and filled. The first shows that values survive being
// read and written, the second that ranges which were all zeros are carried over and not cleared.
TEST_F(ExitinfoTest, AWriteBackOfUnchangedFieldsReturnsTheFileByteForByte) {
  for (const char* sample : kSamples) {
    for (const bool fill : {false, true}) {
      const std::string before = fill ? filled(read_file(sample_path(sample))) : read_file(sample_path(sample));
      load(before);
      // Without this check a file that was never read would stay as it was and pass the comparison
      // below.
      ASSERT_EQ(kx_control.exitinfo_loaded, 1) << sample;
      const std::string after = save_unchanged();
      // Has to stop the test on a mismatch, as the loop indexes both strings up to the old size.
      ASSERT_EQ(after.size(), before.size()) << sample;
      for (size_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(after[i], before[i]) << sample << (fill ? " filled" : "") << ": byte 0x" << std::hex << i;
      }
    }
  }
}

// Every block loads its own sample, changes fields as an application would, and looks for them at
// fixed offsets in the saved file. Values too wide for the record are chosen on purpose, to pin
// down which part is kept.
TEST_F(ExitinfoTest, ChangedFieldsGoBackToTheirPlaces) {
  // The 476-byte record, as the 644 and 1493 ones share its base.
  load(read_file(sample_path(kSamples[0])));
  kestrix::session_start_time = fake.clock.seconds();
  fake.clock.advance_ms(5 * 60 * 1000);  // five minutes in the door
  // From 60 to 50 is ten minutes gone. The clock accounts for five of them, and the other five are
  // the door's own deduction.
  kestrix::start_minutes_left = 60;
  kx_control.caller_minutes_left = 50;  // the door took five more
  kx_control.baud = 57600;              // after the port was opened at another rate
  kx_copy_text(kx_control.caller_name, "Margaret Smith", sizeof kx_control.caller_name);
  kx_control.caller_upload_kb = 70000;
  kx_control.caller_last_read = 0x00120009;
  kx_control.caller_group = 0x0103;
  kx_control.caller_wants_chat = 1;
  kestrix::save_exitinfo_bbs();
  std::string bytes = dir.read("EXITINFO.BBS");
  EXPECT_EQ(le16(bytes, 0x1B3), 42) << "the time limit loses the five minutes";
  EXPECT_EQ(le16(bytes, 0x000), 2400) << "the rate is left as read";
  EXPECT_EQ(prefixed(bytes, 0x0F1), "Margaret Smith");
  // 70000 is 0x11170, so the 16 bits kept are 0x1170, or 4464.
  EXPECT_EQ(le16(bytes, 0x17D), 70000 & 0xFFFF) << "the record holds 16 bits";
  EXPECT_EQ(le16(bytes, 0x173), 9) << "the low half of the last-read value";
  EXPECT_EQ(static_cast<uint8_t>(bytes[0x189]), 3) << "the group as one byte";
  EXPECT_EQ(bytes[0x1DB], 1);

  // The 644-byte record's menus.
  load(read_file(sample_path(kSamples[1])));
  // With a depth of 3 the list is entries 0 to 2, so the current menu moves up to entry 3.
  kx_control.menu_stack_depth = 3;
  kx_copy_text(kx_control.menu_stack[2], "DOORS", 9);
  kx_copy_text(kx_control.menu_stack[3], "GAMES", 9);
  kx_control.caller_wants_chat = 0;
  bytes = save_unchanged();
  EXPECT_EQ(bytes[0x1C5], 0);
  EXPECT_EQ(bytes[0x1C6], 3);
  // Each list entry takes 9 bytes, a length and 8 characters, so entry 2 starts 18 bytes in.
  EXPECT_EQ(prefixed(bytes, 0x1C7 + 9 * 2), "DOORS");
  // The current menu has a fixed place after all 20 list entries, whatever the depth: 0x1C7 + 20 *
  // 9 is 0x27B.
  EXPECT_EQ(prefixed(bytes, 0x27B), "GAMES");

  // The 1493-byte record's extension.
  load(read_file(sample_path(kSamples[2])));
  kx_copy_text(kx_control.caller_alias, "Mags", sizeof kx_control.caller_alias);
  kx_control.caller_message_area = 300;
  kx_control.caller_combined_block[24] = 0x77;
  kx_control.caller_combined_block[25] = 0x88;  // beyond the 25 bytes the record has
  bytes = save_unchanged();
  // Offsets in the extension count from the end of the 476-byte base, hence the sum.
  EXPECT_EQ(prefixed(bytes, 476 + 0x1C5), "Mags");
  EXPECT_EQ(static_cast<uint8_t>(bytes[476 + 0x26F]), 300 & 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(bytes[476 + 0x243 + 24]), 0x77);
  EXPECT_EQ(prefixed(bytes, 476 + 0x243 + 25), "03-25-60") << "the birth date after it is untouched";

  // The full record: 32-bit counters, the rate and the minutes themselves.
  load(read_file(sample_path(kSamples[3])));
  kx_control.baud = 0x1C200;  // 115200: the record's 16 bits keep the low half
  kx_control.caller_minutes_left = 30;
  kx_control.caller_download_kb = 150000;
  kx_copy_text(kx_control.chat_reason, "Help with a door", sizeof kx_control.chat_reason);
  bytes = save_unchanged();
  // Unlike the 476-byte record, which keeps the rate it was read with, the full one takes the rate
  // from kx_control.
  EXPECT_EQ(le16(bytes, 0x000), 0xC200);
  EXPECT_EQ(le16(bytes, 0x50D), 30);
  EXPECT_EQ(le32(bytes, 0x2C9), 150000u);
  EXPECT_EQ(prefixed(bytes, 0x886), "Help with a door");
}

// The lengths sit on both sides of each limit between variants. A file shorter than its variant's
// record grows to the full record on saving, as 452 bytes become 476; a longer one keeps its
// length and its tail, as 1000 bytes stay 1000.
TEST_F(ExitinfoTest, TheFileLengthChoosesTheVariantAndWhatIsWrittenBack) {
  static const struct {
    size_t length;
    uint8_t kind;
    size_t written;  // length of the file after the write-back
  } cases[] = {
      {451, kestrix::kDropNone, 451},           {452, kestrix::kDropExitinfo476, 476},
      {475, kestrix::kDropExitinfo476, 476},    {476, kestrix::kDropExitinfo476, 476},
      {477, kestrix::kDropExitinfo644, 644},    {643, kestrix::kDropExitinfo644, 644},
      {644, kestrix::kDropExitinfo644, 644},    {1000, kestrix::kDropExitinfo644, 1000},
      {1492, kestrix::kDropExitinfo644, 1492},  {1493, kestrix::kDropExitinfoExtended, 1493},
      {2362, kestrix::kDropExitinfoExtended, 2362}, {2363, kestrix::kDropExitinfoFull, 2363},
      {3000, kestrix::kDropExitinfoFull, 3000},
  };
  const std::string full = filled(read_file(sample_path(kSamples[3])));
  for (const auto& c : cases) {
    std::string bytes = full;
    // Shorter lengths cut the full sample; 3000 adds 637 bytes of 0x5A after its 2363, which must
    // come back untouched.
    bytes.resize(c.length, '\x5A');
    load(bytes);
    EXPECT_EQ(kx_control.dropfile_kind, c.kind) << c.length;
    EXPECT_EQ(kx_control.exitinfo_loaded, c.kind != kestrix::kDropNone) << c.length;
    const std::string after = save_unchanged();
    ASSERT_EQ(after.size(), c.written) << c.length;
    // What the file had keeps its bytes, except a menu count beyond the
    // list's room in the 644-byte record (0x1C6), which is cut to 20.
    for (size_t i = 0; i < c.length; ++i) {
      if (c.kind == kestrix::kDropExitinfo644 && i == 0x1C6) continue;
      ASSERT_EQ(after[i], bytes[i]) << c.length << ": byte 0x" << std::hex << i;
    }
    // What it did not have is zeros.
    for (size_t i = c.length; i < after.size(); ++i) ASSERT_EQ(after[i], 0) << c.length << ": byte 0x" << std::hex << i;
  }
}

// The limit holds in both directions: a count of 200 in the file is read as 20, and a depth of 45
// in memory is written as 20.
TEST_F(ExitinfoTest, AMenuCountBeyondTheListsRoomIsCutToIt) {
  std::string bytes = read_file(sample_path(kSamples[1]));
  for (size_t i = 0; i < 20; ++i) {
    // Each entry is a length of 2, then M and a letter from A on, so entry 19 reads MT.
    bytes[0x1C7 + 9 * i] = 2;
    bytes[0x1C7 + 9 * i + 1] = 'M';
    bytes[0x1C7 + 9 * i + 2] = static_cast<char>('A' + i);
  }
  bytes[0x1C6] = static_cast<char>(200);
  load(bytes);
  EXPECT_EQ(kx_control.menu_stack_depth, 20);
  EXPECT_STREQ(kx_control.menu_stack[19], "MT");
  EXPECT_STREQ(kx_control.menu_stack[20], "DOORS");
  kx_control.menu_stack_depth = 45;  // the application's own doing
  const std::string after = save_unchanged();
  EXPECT_EQ(after[0x1C6], 20);
  // The current menu is taken from entry 20, following the depth as cut, and not from entry 45.
  EXPECT_EQ(prefixed(after, 0x27B), "DOORS");
}

TEST_F(ExitinfoTest, AFileThatCannotBeUpdatedIsLeftAlone) {
  const std::string before = read_file(sample_path(kSamples[0]));
  load(before);
  // Made read-only after the load, so the record is in memory and only the write-back meets the
  // refusal.
  chmod(dir.path("EXITINFO.BBS").c_str(), 0444);
  kx_copy_text(kx_control.caller_name, "Somebody Else", sizeof kx_control.caller_name);
  EXPECT_EQ(save_unchanged(), before);
}

}  // namespace
