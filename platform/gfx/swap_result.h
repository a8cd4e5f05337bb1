#ifndef PLATFORM_GFX_SWAP_RESULT_H_
#define PLATFORM_GFX_SWAP_RESULT_H_

#include <memory>

#include "platform/base/time/time.h"
#include "platform/gfx/ca_layer_params.h"
#include "platform/gfx/gpu_fence_handle.h"

namespace gfx {

enum class SwapResult {
  ACK = 0,
  FAILED = 1,
  // Nothing was swapped because nothing had changed.
  SKIPPED = 2,
  // The buffers are unusable (e.g. after a resize) and must be recreated before the next swap.
  NAK_RECREATE_BUFFERS = 3,
  LAST = NAK_RECREATE_BUFFERS,
};

// Stages of one swap; null until known.
struct SwapTimings {
  base::TimeTicks swap_start;
  base::TimeTicks swap_end;
  base::TimeTicks compositor_scheduled_draw;
  base::TimeTicks gpu_started_draw;
  base::TimeTicks gpu_task_ready;

  friend bool operator==(const SwapTimings&, const SwapTimings&) = default;
};

// The outcome of a swap: the result, a fence that signals when the previous buffer is free,
// and layer parameters when the platform produced them.
struct SwapCompletionResult {
  explicit SwapCompletionResult(SwapResult swap_result) : swap_result(swap_result) {}
  SwapCompletionResult(SwapResult swap_result, GpuFenceHandle release_fence)
      : swap_result(swap_result), release_fence(std::move(release_fence)) {}
  SwapCompletionResult(SwapResult swap_result, std::unique_ptr<CALayerParams> ca_layer_params)
      : swap_result(swap_result), ca_layer_params(std::move(ca_layer_params)) {}
  SwapCompletionResult(SwapCompletionResult&&) = default;
  SwapCompletionResult& operator=(SwapCompletionResult&&) = default;

  SwapResult swap_result = SwapResult::FAILED;
  GpuFenceHandle release_fence;
  std::unique_ptr<CALayerParams> ca_layer_params;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_SWAP_RESULT_H_
