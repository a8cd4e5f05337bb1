/*
 * Implements two offscreen surfaces: one that only remembers a size, and one that owns an EGL
 * pbuffer. Initialize serves both the first creation and each later resize of the pbuffer, reading
 * the wanted size from size_. It must have succeeded before the pbuffer surface is drawn into or
 * swapped.
 */
#include "platform/gl/gl_surface_egl.h"

#include <algorithm>
#include <utility>

#include "platform/base/logging.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_display_egl.h"

namespace gl {

SurfacelessEGL::SurfacelessEGL(const gfx::Size& size, GLSurfaceFormat format)
    : GLSurface(format), size_(size) {}

bool SurfacelessEGL::Resize(const gfx::Size& size, float scale_factor,
                            const gfx::ColorSpace& color_space, bool has_alpha) {
  size_ = size;
  return true;
}

PbufferGLSurfaceEGL::PbufferGLSurfaceEGL(const gfx::Size& size, GLSurfaceFormat format)
    : GLSurface(format), size_(size) {}

PbufferGLSurfaceEGL::~PbufferGLSurfaceEGL() { Destroy(); }

bool PbufferGLSurfaceEGL::Initialize() {
  GLDisplayEGL* display = GLDisplayEGL::GetInstance();
  // Only the pbuffer is widened: a size of 0x5 gives a 1x5 pbuffer, while GetSize still reports
  // 0x5.
  if (!display) return false;
  // EGL refuses empty pbuffers; a 1x1 one stands in for an empty size.
  const EGLint attributes[] = {EGL_WIDTH, std::max(size_.width(), 1), EGL_HEIGHT,
                               std::max(size_.height(), 1), EGL_NONE};
  const EGLConfig config =
      GetFormat().IsRGB565() ? display->rgb565_config() : display->config();
  EGLSurface surface = eglCreatePbufferSurface(display->display(), config, attributes);
  if (surface == EGL_NO_SURFACE) {
    LOG(ERROR) << "eglCreatePbufferSurface failed: 0x" << std::hex << eglGetError();
    return false;
  }
  // The old pbuffer goes only after the new one exists, so a failed creation leaves the surface
  // usable as it was.
  Destroy();
  surface_ = surface;
  return true;
}

bool PbufferGLSurfaceEGL::Resize(const gfx::Size& size, float scale_factor,
                                 const gfx::ColorSpace& color_space, bool has_alpha) {
  // Only the size counts here; a change of scale factor, colour space or alpha alone recreates
  // nothing.
  if (size == size_ && surface_ != EGL_NO_SURFACE) return true;
  GLContext* current = GLContext::GetCurrent();
  // Asked before Initialize replaces the handle this surface is known by.
  const bool was_current = current && current->IsCurrent(this);
  const gfx::Size old_size = size_;
  // Set early because Initialize reads it, and put back on failure so that GetSize keeps matching
  // the pbuffer still in place.
  size_ = size;
  if (!Initialize()) {
    size_ = old_size;
    return false;
  }
  // The context still draws into the pbuffer just replaced, and a swap of the new one fails
  // until the context is made current on it.
  return !was_current || current->MakeCurrent(this);
}

gfx::SwapResult PbufferGLSurfaceEGL::SwapBuffers(PresentationCallback callback) {
  if (!eglSwapBuffers(GLDisplayEGL::GetInstance()->display(), surface_)) {
    std::move(callback).Run(gfx::PresentationFeedback::Failure());
    return gfx::SwapResult::FAILED;
  }
  return GLSurface::SwapBuffers(std::move(callback));
}

void PbufferGLSurfaceEGL::Destroy() {
  // With the handle reset below, a repeated call does nothing, as when the destructor runs after a
  // failed Initialize.
  if (surface_ == EGL_NO_SURFACE) return;
  eglDestroySurface(GLDisplayEGL::GetInstance()->display(), surface_);
  surface_ = EGL_NO_SURFACE;
}

}  // namespace gl
