/*
 * Turns a command buffer's error and loss reason into the value to record, with kUnknown for
 * reasons outside the known range.
 */
#include "platform/frame/context/context_lost_reason.h"

namespace loom {

ContextLostReason GetContextLostReason(gpu::error::Error error,
                                       gpu::error::ContextLostReason reason) {
  if (error == gpu::error::kNoError) return ContextLostReason::kUnknown;
  if (error != gpu::error::kLostContext) return ContextLostReason::kCommandBufferError;
  if (reason < gpu::error::kGuilty || reason > gpu::error::kContextLostReasonLast)
    return ContextLostReason::kUnknown;
  // Zero is taken by kContextInitFailed, so a reason numbered 1 becomes 2, kInnocent.
  return static_cast<ContextLostReason>(static_cast<int>(reason) + 1);
}

}  // namespace loom
