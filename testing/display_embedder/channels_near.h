#ifndef TESTING_DISPLAY_EMBEDDER_CHANNELS_NEAR_H_
#define TESTING_DISPLAY_EMBEDDER_CHANNELS_NEAR_H_

#include <cstdlib>

#include "platform/skia/sk_color.h"

namespace loom {

// Whether no channel of `a` strays from `b`'s by more than `tolerance`.
inline bool ChannelsNear(SkColor a, SkColor b, int tolerance) {
  if (a == b) return true;
  for (int shift : {0, 8, 16, 24}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) >
        tolerance) {
      return false;
    }
  }
  return true;
}

}  // namespace loom

#endif  // TESTING_DISPLAY_EMBEDDER_CHANNELS_NEAR_H_
