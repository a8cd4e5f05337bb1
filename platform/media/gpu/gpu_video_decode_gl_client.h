#ifndef PLATFORM_MEDIA_GPU_GPU_VIDEO_DECODE_GL_CLIENT_H_
#define PLATFORM_MEDIA_GPU_GPU_VIDEO_DECODE_GL_CLIENT_H_

#include <cstdint>
#include <memory>

#include "platform/base/callback.h"
#include "platform/base/platform_export.h"

namespace gl {
class GLContext;
class GLImage;
}  // namespace gl

namespace gpu::gles2 {
class ContextGroup;
class AbstractTexture;
}  // namespace gpu::gles2

namespace media {

// How a hardware decoder reaches the GL context it decodes for. Each callback answers null or
// false once the context is gone.
struct LOOM_PLATFORM_EXPORT GpuVideoDecodeGLClient {
  using AbstractTextureMaker = base::RepeatingCallback<std::unique_ptr<gpu::gles2::AbstractTexture>(
      uint32_t target, uint32_t internal_format, int width, int height, int depth, int border,
      uint32_t format, uint32_t type)>;

  GpuVideoDecodeGLClient();
  GpuVideoDecodeGLClient(const GpuVideoDecodeGLClient&);
  GpuVideoDecodeGLClient& operator=(const GpuVideoDecodeGLClient&);
  ~GpuVideoDecodeGLClient();

  base::RepeatingCallback<gl::GLContext*()> get_context;
  base::RepeatingCallback<bool()> make_context_current;
  base::RepeatingCallback<bool(uint32_t client_texture_id, uint32_t texture_target,
                               gl::GLImage* image, bool can_bind_to_sampler)>
      bind_image;
  base::RepeatingCallback<gpu::gles2::ContextGroup*()> get_context_group;
  AbstractTextureMaker create_abstract_texture;
  bool is_passthrough = false;
  bool supports_arb_texture_rectangle = false;
};

}  // namespace media

#endif  // PLATFORM_MEDIA_GPU_GPU_VIDEO_DECODE_GL_CLIENT_H_
