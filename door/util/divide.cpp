// Unsigned 32-bit division with remainder, by shift and subtract, one bit
// of the quotient at a time.
#include "door/util/util.h"

namespace kestrix {

bool divide_u32(uint32_t* quotient, uint32_t* remainder, uint32_t dividend, uint32_t divisor) {
  if (divisor == 0) return false;
  uint32_t q = 0;
  uint32_t r = 0;
  for (int bit = 31; bit >= 0; --bit) {
    r = (r << 1) | ((dividend >> bit) & 1u);
    if (r >= divisor) {
      r -= divisor;
      q |= 1u << bit;
    }
  }
  if (quotient) *quotient = q;
  if (remainder) *remainder = r;
  return true;
}

}  // namespace kestrix
