#ifndef PLATFORM_GL_GL_SURFACE_H_
#define PLATFORM_GL_GL_SURFACE_H_

#include <memory>

#include "platform/base/callback.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/platform_export.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/presentation_feedback.h"
#include "platform/gfx/surface_origin.h"
#include "platform/gfx/swap_result.h"
#include "platform/gl/gl_surface_format.h"

namespace ui {
struct DCRendererLayerParams;
}  // namespace ui

namespace gl {

class GLContext;

// Something a GL context draws into: a pbuffer or nothing at all (surfaceless, drawing only
// into framebuffer objects). Shared by reference, also across threads.
class LOOM_PLATFORM_EXPORT GLSurface : public base::RefCountedThreadSafe<GLSurface> {
 public:
  using PresentationCallback = base::OnceCallback<void(const gfx::PresentationFeedback&)>;
  using SwapCompletionCallback = base::OnceCallback<void(gfx::SwapCompletionResult)>;

  GLSurface(const GLSurface&) = delete;
  GLSurface& operator=(const GLSurface&) = delete;

  // The EGL surface, or EGL_NO_SURFACE when surfaceless.
  virtual void* GetHandle() = 0;
  virtual gfx::Size GetSize() = 0;
  virtual bool IsOffscreen() = 0;
  virtual bool IsSurfaceless() const { return false; }
  virtual GLSurfaceFormat GetFormat() { return format_; }

  // Recreates the surface's storage at `size`; what was drawn is lost, and a context current
  // on the surface is made current again by its user.
  [[nodiscard]] virtual bool Resize(const gfx::Size& size, float scale_factor,
                                    const gfx::ColorSpace& color_space, bool has_alpha);

  // Presents what was drawn. `callback` hears when it reached the screen; a surface that
  // presents nowhere tells it at once.
  virtual gfx::SwapResult SwapBuffers(PresentationCallback callback);
  virtual void SwapBuffersAsync(SwapCompletionCallback completion_callback,
                                PresentationCallback presentation_callback);
  virtual gfx::SwapResult PostSubBuffer(int x, int y, int width, int height,
                                        PresentationCallback callback);
  virtual void PostSubBufferAsync(int x, int y, int width, int height,
                                  SwapCompletionCallback completion_callback,
                                  PresentationCallback presentation_callback);
  virtual gfx::SwapResult CommitOverlayPlanes(PresentationCallback callback);
  virtual void CommitOverlayPlanesAsync(SwapCompletionCallback completion_callback,
                                        PresentationCallback presentation_callback);

  virtual bool SupportsPostSubBuffer() { return false; }
  virtual bool SupportsCommitOverlayPlanes() { return false; }
  virtual bool SupportsAsyncSwap() { return false; }
  virtual bool SupportsGpuVSync() const { return false; }
  virtual bool SupportsDCLayers() const { return false; }
  virtual bool SupportsSwapTimestamps() const { return false; }
  virtual bool SupportsPlaneGpuFences() const { return false; }
  virtual bool SupportsDelegatedInk() { return false; }
  // Swap timestamps take effect once a context is next made current on the surface.
  virtual void SetEnableSwapTimestamps() {}

  virtual int GetBufferCount() const { return 2; }
  virtual gfx::SurfaceOrigin GetOrigin() const { return gfx::SurfaceOrigin::kBottomLeft; }
  // The framebuffer object that stands for the default framebuffer; 0 when there is none.
  virtual unsigned GetBackingFramebufferObject() { return 0; }

  [[nodiscard]] virtual bool SetDrawRectangle(const gfx::Rect& rect) { return false; }
  [[nodiscard]] virtual bool SetEnableDCLayers(bool enable) { return false; }
  virtual void SetGpuVSyncEnabled(bool enabled) {}
  virtual void SetFrameRate(float frame_rate) {}
  virtual void SetBackbufferAllocation(bool allocated) {}
  virtual void PreserveChildSurfaceControls() {}
  // Shows a layer beside the surface with the next present; false when the surface shows none.
  [[nodiscard]] virtual bool ScheduleDCLayer(std::unique_ptr<ui::DCRendererLayerParams> params);

  // Told when `context` was made current on this surface.
  [[nodiscard]] virtual bool OnMakeCurrent(GLContext* context) { return true; }

 protected:
  friend class base::RefCountedThreadSafe<GLSurface>;

  explicit GLSurface(GLSurfaceFormat format) : format_(format) {}
  virtual ~GLSurface() = default;

 private:
  GLSurfaceFormat format_;
};

}  // namespace gl

#endif  // PLATFORM_GL_GL_SURFACE_H_
