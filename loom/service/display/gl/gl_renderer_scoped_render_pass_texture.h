#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SCOPED_RENDER_PASS_TEXTURE_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SCOPED_RENDER_PASS_TEXTURE_H_

#include <cstdint>

#include "loom/service/display/gl/gl_renderer_scoped_gl_texture.h"
#include "platform/frame/resources/resource_format.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

class ContextProvider;

// The unsized GL formats a render pass of `format` is drawn in, as TexImage2D takes them;
// formats other than BGRA_8888 and RGBA_F16 are drawn as RGBA_8888.
struct RenderPassUnsizedFormat {
  uint32_t internal_format;
  uint32_t data_format;
  uint32_t data_type;
};
RenderPassUnsizedFormat GetRenderPassUnsizedFormat(ResourceFormat format);

// The GL texture a non-root render pass is drawn into and later sampled from. Move-only; the
// texture is deleted with its owner. Compositor thread only.
class ScopedRenderPassTexture {
 public:
  enum MipmapState {
    kNoMipmaps = 0,
    kMipmapsStale = 1,
    kMipmapsValid = 2,
  };

  ScopedRenderPassTexture();
  // Leaves the new texture bound to GL_TEXTURE_2D. `context_provider` must outlive it.
  ScopedRenderPassTexture(ContextProvider* context_provider, const gfx::Size& size,
                          ResourceFormat format, const gfx::ColorSpace& color_space,
                          bool mipmap);
  ScopedRenderPassTexture(ScopedRenderPassTexture&& other) noexcept;
  ScopedRenderPassTexture& operator=(ScopedRenderPassTexture&& other) noexcept;
  ~ScopedRenderPassTexture();

  // Binds the texture to GL_TEXTURE_2D, first regenerating stale mipmaps.
  void BindForSampling();

  uint32_t id() const { return texture_.id(); }
  const gfx::Size& size() const { return size_; }
  ResourceFormat format() const { return format_; }
  bool mipmap() const { return mipmap_; }
  const gfx::ColorSpace& color_space() const { return color_space_; }
  MipmapState mipmap_state() const { return mipmap_state_; }
  void set_mipmap_state(MipmapState state) { mipmap_state_ = state; }
  // The window-space viewport past which the backing still holds a colour drawn over its whole
  // clear, not the transparent black sampling there must see; empty when there is none.
  const gfx::Rect& stale_margins_viewport() const { return stale_margins_viewport_; }
  void set_stale_margins_viewport(const gfx::Rect& viewport) { stale_margins_viewport_ = viewport; }
  // Whether a draw has sampled the backing past its viewport since it was made.
  bool margins_sampled() const { return margins_sampled_; }
  void set_margins_sampled() { margins_sampled_ = true; }

 private:
  ScopedGLTexture texture_;
  gfx::Size size_;
  ResourceFormat format_ = RGBA_8888;
  bool mipmap_ = false;
  gfx::ColorSpace color_space_;
  MipmapState mipmap_state_ = kNoMipmaps;
  gfx::Rect stale_margins_viewport_;
  bool margins_sampled_ = false;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SCOPED_RENDER_PASS_TEXTURE_H_
