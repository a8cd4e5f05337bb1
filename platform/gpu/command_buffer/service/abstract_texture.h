#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_ABSTRACT_TEXTURE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_ABSTRACT_TEXTURE_H_

#include <cstdint>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/gpu/command_buffer/service/texture_base.h"

namespace gpu {
class DecoderContext;
}  // namespace gpu

namespace gpu::gles2 {

// A GL texture of a decoder context that no client names: its owner alone uses it. The GL
// texture is deleted with it while its context lives and can be made current.
class AbstractTexture {
 public:
  AbstractTexture(base::WeakPtr<DecoderContext> context, base::scoped_refptr<Texture> texture);
  AbstractTexture(const AbstractTexture&) = delete;
  AbstractTexture& operator=(const AbstractTexture&) = delete;
  ~AbstractTexture();

  uint32_t service_id() const { return texture_->service_id(); }
  Texture* GetTexture() const { return texture_.get(); }
  TextureBase* GetTextureBase() const { return texture_.get(); }

 private:
  const base::WeakPtr<DecoderContext> context_;
  const base::scoped_refptr<Texture> texture_;
};

}  // namespace gpu::gles2

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_ABSTRACT_TEXTURE_H_
