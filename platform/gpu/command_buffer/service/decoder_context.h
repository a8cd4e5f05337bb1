#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_DECODER_CONTEXT_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_DECODER_CONTEXT_H_

#include <cstdint>
#include <memory>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/sequence_checker.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_surface.h"
#include "platform/gpu/command_buffer/service/abstract_texture.h"
#include "platform/gpu/command_buffer/service/context_group.h"
#include "platform/gpu/command_buffer/service/texture_base.h"

namespace gl {
class GLImage;
}  // namespace gl

namespace gpu {

// The service side of one command buffer's GL context, as its GPU-side users reach it: the
// context to make current, the group's textures by client id and textures of its own. Lives
// on the GPU main thread.
class LOOM_PLATFORM_EXPORT DecoderContext {
 public:
  // `group` may be null: the context then has no client textures.
  DecoderContext(base::scoped_refptr<gl::GLContext> context,
                 base::scoped_refptr<gl::GLSurface> surface,
                 base::scoped_refptr<gles2::ContextGroup> group, bool is_passthrough);
  DecoderContext(const DecoderContext&) = delete;
  DecoderContext& operator=(const DecoderContext&) = delete;
  ~DecoderContext();

  gl::GLContext* GetGLContext() const { return context_.get(); }
  gles2::ContextGroup* GetContextGroup() const { return group_.get(); }
  // False once the context is lost.
  [[nodiscard]] bool MakeCurrent();
  void MarkContextLost();
  bool context_lost() const { return context_lost_; }

  // The group's texture named `client_id`, or null.
  TextureBase* GetTextureBase(uint32_t client_id) const;
  // Shows `image` at the base level of the client's texture; false for an unknown texture or
  // one of another target.
  [[nodiscard]] bool BindImage(uint32_t client_texture_id, uint32_t texture_target,
                               gl::GLImage* image, bool can_bind_to_sampler);
  // A texture of the context alone with level 0 defined as given; null when the context cannot
  // be made current.
  std::unique_ptr<gles2::AbstractTexture> CreateAbstractTexture(uint32_t target,
                                                                uint32_t internal_format,
                                                                int width, int height, int depth,
                                                                int border, uint32_t format,
                                                                uint32_t type);

  bool is_passthrough() const { return is_passthrough_; }
  bool supports_texture_rectangle() const;

 private:
  const base::scoped_refptr<gl::GLContext> context_;
  const base::scoped_refptr<gl::GLSurface> surface_;
  const base::scoped_refptr<gles2::ContextGroup> group_;
  const bool is_passthrough_;
  bool context_lost_ = false;
  SEQUENCE_CHECKER(sequence_checker_);
  base::WeakPtrFactory<DecoderContext> weak_factory_{this};
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_DECODER_CONTEXT_H_
