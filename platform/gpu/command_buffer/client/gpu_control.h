#ifndef PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GPU_CONTROL_H_
#define PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GPU_CONTROL_H_

#include "platform/gpu/capabilities.h"
#include "platform/gpu/error.h"

namespace gl {
class GLContext;
class GLSurface;
}  // namespace gl

namespace gpu {

class MailboxManager;
class SharedImageRepresentationFactory;
class SyncPointManager;

// What an in-process GPU context offers its GL client beside the command stream: what it can
// do, the GL objects the client's commands run on, and the record of the context's loss.
class GpuControl {
 public:
  virtual ~GpuControl() = default;

  virtual const Capabilities& GetCapabilities() const = 0;
  // Current on the client's thread while the client issues commands.
  virtual gl::GLContext* GetGLContext() const = 0;
  virtual gl::GLSurface* GetGLSurface() const = 0;
  // Where the client's shared-image textures come from; null: it opens none.
  virtual SharedImageRepresentationFactory* GetSharedImageRepresentationFactory() const = 0;
  // Where the client's legacy mailboxes are consumed from; null: it consumes none.
  virtual MailboxManager* GetMailboxManager() const = 0;
  // Orders the client's waits after the GPU sequences' work; null: only the client's own
  // tokens are waited for.
  virtual SyncPointManager* GetSyncPointManager() const = 0;
  // The client found the context lost; the command buffer's state says so from now on. Only
  // the first reason is kept.
  virtual void MarkContextLost(error::ContextLostReason reason) = 0;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GPU_CONTROL_H_
