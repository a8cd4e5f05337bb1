#ifndef PLATFORM_GFX_OVERLAY_PRIORITY_HINT_H_
#define PLATFORM_GFX_OVERLAY_PRIORITY_HINT_H_

#include <cstdint>

namespace gfx {

// A client's wish for promoting its content to an overlay. The first three carry their wire
// values; kNone (no hint given) never crosses the wire.
enum class OverlayPriorityHint : int32_t {
  kLow = 0,
  kRegular = 1,
  kRequired = 2,
  kNone = 3,
};

}  // namespace gfx

#endif  // PLATFORM_GFX_OVERLAY_PRIORITY_HINT_H_
