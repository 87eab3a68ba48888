/*
 * Fills and empties the keyboard buffer to pin down its capacity, its order and the source kept
 * with each key. The functions take no buffer argument and share one buffer, so each test
 * allocates first.
 */
#include "door/term/input_buffer.h"

#include <gtest/gtest.h>

namespace {

using namespace kestrix;

TEST(InputBuffer, HoldsOneKeyLessThanItsSize) {
  ASSERT_TRUE(input_buffer_allocate(4));
  EXPECT_TRUE(input_buffer_put('a', kKeyFromCaller));
  EXPECT_TRUE(input_buffer_put('b', kKeyFromLocal));
  EXPECT_TRUE(input_buffer_put('c', kKeyFromCaller));
  // Size 4 holds 3 keys: a put that would fill the last place is refused.
  EXPECT_FALSE(input_buffer_put('d', kKeyFromCaller)) << "the fourth key would fill it";

  uint8_t key = 0, source = 0;
  ASSERT_TRUE(input_buffer_take(&key, &source));
  EXPECT_EQ(key, 'a');
  EXPECT_EQ(source, kKeyFromCaller);
  ASSERT_TRUE(input_buffer_take(&key, &source));
  EXPECT_EQ(key, 'b');
  EXPECT_EQ(source, kKeyFromLocal);
  EXPECT_TRUE(input_buffer_put('e', kKeyFromCaller)) << "room again after a take";
}

TEST(InputBuffer, WrapsAroundItsEnd) {
  ASSERT_TRUE(input_buffer_allocate(3));
  uint8_t key = 0, source = 0;
  // Ten keys through a buffer of size 3 pass its end several times.
  for (uint8_t round = 0; round < 10; ++round) {
    ASSERT_TRUE(input_buffer_put(round, kKeyFromCaller));
    ASSERT_TRUE(input_buffer_take(&key, &source));
    EXPECT_EQ(key, round);
  }
  EXPECT_TRUE(input_buffer_empty());
  EXPECT_FALSE(input_buffer_take(&key, &source));
}

TEST(InputBuffer, SizeZeroMeans256AndFlushEmpties) {
  ASSERT_TRUE(input_buffer_allocate(0));
  int stored = 0;
  while (input_buffer_put('x', kKeyFromLocal)) ++stored;
  // 256 less the one place that stays free.
  EXPECT_EQ(stored, 255);
  input_buffer_flush();
  EXPECT_TRUE(input_buffer_empty());
}

}  // namespace
