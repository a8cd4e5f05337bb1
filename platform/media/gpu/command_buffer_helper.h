#ifndef PLATFORM_MEDIA_GPU_COMMAND_BUFFER_HELPER_H_
#define PLATFORM_MEDIA_GPU_COMMAND_BUFFER_HELPER_H_

#include <cstdint>

#include "platform/base/callback.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/platform_export.h"
#include "platform/gpu/mailbox.h"
#include "platform/gpu/sync_token.h"

namespace gl {
class GLContext;
class GLImage;
}  // namespace gl

namespace gpu {
class CommandBufferStub;
class SharedImageStub;
}  // namespace gpu

namespace media {

class CommandBufferHelper;

// Hands the helper's end to the helper itself, which may have to go on its own sequence.
struct CommandBufferHelperTraits {
  static void Destruct(const CommandBufferHelper* helper);
};

// GL work of a media client on one command buffer's context: textures, their mailboxes and
// waits on sync tokens. Every call is made on the GPU thread of that context; the helper is
// shared by reference and lets go of its context when the command buffer goes.
class LOOM_PLATFORM_EXPORT CommandBufferHelper
    : public base::RefCountedThreadSafe<CommandBufferHelper, CommandBufferHelperTraits> {
 public:
  // A helper over `stub`'s decoder context, made on the stub's thread. Textures it made are
  // deleted when the stub goes.
  static base::scoped_refptr<CommandBufferHelper> Create(gpu::CommandBufferStub* stub);

  CommandBufferHelper(const CommandBufferHelper&) = delete;
  CommandBufferHelper& operator=(const CommandBufferHelper&) = delete;

  // Null once the command buffer is gone.
  virtual gl::GLContext* GetGLContext() = 0;
  virtual gpu::SharedImageStub* GetSharedImageStub() = 0;
  virtual bool HasStub() = 0;
  // False when the context is lost or the command buffer gone.
  [[nodiscard]] virtual bool MakeContextCurrent() = 0;
  // A texture of level 0 defined as given; its service id, 0 on failure. Needs a current
  // context.
  virtual uint32_t CreateTexture(uint32_t target, uint32_t internal_format, int width, int height,
                                 uint32_t format, uint32_t type) = 0;
  virtual void DestroyTexture(uint32_t service_id) = 0;
  // Marks level 0 as holding defined pixels.
  virtual void SetCleared(uint32_t service_id) = 0;
  [[nodiscard]] virtual bool BindImage(uint32_t service_id, gl::GLImage* image,
                                       bool client_managed) = 0;
  // A mailbox through which other contexts reach the texture.
  virtual gpu::Mailbox CreateMailbox(uint32_t service_id) = 0;
  // Runs `done` once the work before `sync_token` is done; dropped if that can never happen.
  virtual void WaitForSyncToken(gpu::SyncToken sync_token, base::OnceClosure done) = 0;
  // The context's feature flags decoders choose their textures by.
  virtual bool IsPassthrough() const = 0;
  virtual bool SupportsTextureRectangle() const = 0;

 protected:
  CommandBufferHelper() = default;
  virtual ~CommandBufferHelper() = default;

  // Runs when the last reference goes, on whichever thread that is: deletes the helper.
  virtual void OnLastReferenceGone() const { delete this; }

 private:
  friend struct CommandBufferHelperTraits;
};

inline void CommandBufferHelperTraits::Destruct(const CommandBufferHelper* helper) {
  helper->OnLastReferenceGone();
}

}  // namespace media

#endif  // PLATFORM_MEDIA_GPU_COMMAND_BUFFER_HELPER_H_
