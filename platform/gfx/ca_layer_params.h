#ifndef PLATFORM_GFX_CA_LAYER_PARAMS_H_
#define PLATFORM_GFX_CA_LAYER_PARAMS_H_

#include <cstdint>

#include "platform/gfx/geometry/size.h"

namespace gfx {

// The layer tree handle that a swap hands to a window system that composites layers itself.
// Empty unless such a system produced one.
struct CALayerParams {
  bool is_empty = true;
  uint32_t ca_context_id = 0;
  Size pixel_size;
  float scale_factor = 1.f;

  friend bool operator==(const CALayerParams&, const CALayerParams&) = default;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_CA_LAYER_PARAMS_H_
