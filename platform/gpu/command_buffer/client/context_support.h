#ifndef PLATFORM_GPU_COMMAND_BUFFER_CLIENT_CONTEXT_SUPPORT_H_
#define PLATFORM_GPU_COMMAND_BUFFER_CLIENT_CONTEXT_SUPPORT_H_

#include <cstdint>

#include "platform/base/callback.h"
#include "platform/gpu/sync_token.h"

class GrDirectContext;

namespace gpu {

// What a GPU context offers beside its GL command stream: callbacks when the GPU has passed a
// point, and the hand-off of a Skia context drawing through it.
class ContextSupport {
 public:
  // Runs `callback` on the calling sequence once the commands before `sync_token` ran; never
  // from within the call.
  virtual void SignalSyncToken(const SyncToken& sync_token, base::OnceClosure callback) = 0;
  // Runs `callback` on the calling sequence once the result of `query` is available; never
  // from within the call.
  virtual void SignalQuery(uint32_t query, base::OnceClosure callback) = 0;

  // Whether a Skia context may draw through this context's GL stream.
  virtual bool HasGrContextSupport() const = 0;
  // The Skia context drawing through this context (null: none).
  virtual void SetGrContext(GrDirectContext* gr) = 0;
  // Bracket each GL call that Skia makes, so that it is not taken for a change behind Skia's
  // back.
  virtual void WillCallGLFromSkia() = 0;
  virtual void DidCallGLFromSkia() = 0;

 protected:
  virtual ~ContextSupport() = default;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_CLIENT_CONTEXT_SUPPORT_H_
