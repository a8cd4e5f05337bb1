#ifndef PLATFORM_FRAME_CONTEXT_CONTEXT_LOST_REASON_H_
#define PLATFORM_FRAME_CONTEXT_CONTEXT_LOST_REASON_H_

#include "platform/base/platform_export.h"
#include "platform/gpu/error.h"

namespace loom {

// Why a display compositor's GPU context was lost, as "GPU.ContextLost.DisplayCompositor"
// records it. Values the Skia output surface records of its own lie from 9 up.
enum class ContextLostReason {
  // The context could not be made.
  kContextInitFailed = 0,
  // The command buffer reported the loss, for each gpu::error::ContextLostReason.
  kGuilty = 1,
  kInnocent = 2,
  kUnknown = 3,
  kOutOfMemory = 4,
  kMakeCurrentFailed = 5,
  kGpuChannelLost = 6,
  kInvalidGpuMessage = 7,
  // The command buffer stopped with an error other than a lost context.
  kCommandBufferError = 8,
  // Losses the Skia output surface's GPU half records of its own.
  kSkiaContextLost = 9,
  kReshapeFailed = 13,
  kSetDrawRectangleFailed = 14,
  kSwapFailed = 16,
  kBeginPaintFailed = 17,
  kAllocateFrameBuffersFailed = 18,
  kMaxValue = 18,
};

// The reason to record for a command buffer that stopped with `error` and, when `error` is
// kLostContext, `reason`.
LOOM_PLATFORM_EXPORT ContextLostReason GetContextLostReason(gpu::error::Error error,
                                                            gpu::error::ContextLostReason reason);

}  // namespace loom

#endif  // PLATFORM_FRAME_CONTEXT_CONTEXT_LOST_REASON_H_
