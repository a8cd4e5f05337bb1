#ifndef PLATFORM_GFX_SWAP_RESPONSE_H_
#define PLATFORM_GFX_SWAP_RESPONSE_H_

#include <cstdint>

#include "platform/gfx/swap_result.h"

namespace gfx {

// What an output reports when one of its swaps completes.
struct SwapResponse {
  uint64_t swap_id = 0;
  SwapResult result = SwapResult::ACK;
  SwapTimings timings;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_SWAP_RESPONSE_H_
