#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_GL_OUTPUT_SURFACE_OFFSCREEN_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_GL_OUTPUT_SURFACE_OFFSCREEN_H_

#include <cstdint>
#include <vector>

#include "loom/service/display_embedder/gl_output_surface.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gpu/mailbox.h"

namespace loom {

// The GL output of a display without a window: the renderer draws into a framebuffer backed by
// a shared image, and a swap presents nothing; it is acknowledged and reported as presented
// once the GPU has run the frame's commands.
class GLOutputSurfaceOffscreen : public GLOutputSurface {
 public:
  explicit GLOutputSurfaceOffscreen(
      base::scoped_refptr<LoomProcessContextProvider> context_provider);
  GLOutputSurfaceOffscreen(const GLOutputSurfaceOffscreen&) = delete;
  GLOutputSurfaceOffscreen& operator=(const GLOutputSurfaceOffscreen&) = delete;
  ~GLOutputSurfaceOffscreen() override;

  // OutputSurface:
  void EnsureBackbuffer() override;
  void DiscardBackbuffer() override;
  void BindFramebuffer() override;
  void Reshape(const gfx::Size& size, float device_scale_factor, const gfx::ColorSpace& color_space,
               gfx::BufferFormat format, bool use_stencil) override;
  void SwapBuffers(OutputSurfaceFrame frame) override;

 private:
  void OnSwapBuffersComplete(std::vector<ui::LatencyInfo> latency_info);

  gpu::Mailbox mailbox_;
  uint32_t fbo_ = 0;
  uint32_t texture_id_ = 0;
  gfx::Size buffer_size_;
  gfx::ColorSpace buffer_color_space_;
  base::WeakPtrFactory<GLOutputSurfaceOffscreen> weak_ptr_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_GL_OUTPUT_SURFACE_OFFSCREEN_H_
