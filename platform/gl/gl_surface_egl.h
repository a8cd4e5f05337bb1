#ifndef PLATFORM_GL_GL_SURFACE_EGL_H_
#define PLATFORM_GL_GL_SURFACE_EGL_H_

#include "platform/gl/gl_bindings.h"
#include "platform/gl/gl_surface.h"

namespace gl {

// No surface at all: the context draws only into framebuffer objects.
class SurfacelessEGL : public GLSurface {
 public:
  SurfacelessEGL(const gfx::Size& size, GLSurfaceFormat format);

  void* GetHandle() override { return EGL_NO_SURFACE; }
  gfx::Size GetSize() override { return size_; }
  bool IsOffscreen() override { return true; }
  bool IsSurfaceless() const override { return true; }
  [[nodiscard]] bool Resize(const gfx::Size& size, float scale_factor,
                            const gfx::ColorSpace& color_space, bool has_alpha) override;

 private:
  ~SurfacelessEGL() override = default;

  gfx::Size size_;
};

// An EGL pbuffer: a default framebuffer of its own, the stand-in for a window's surface.
class PbufferGLSurfaceEGL : public GLSurface {
 public:
  PbufferGLSurfaceEGL(const gfx::Size& size, GLSurfaceFormat format);

  // Creates the pbuffer; false when EGL refuses it.
  [[nodiscard]] bool Initialize();

  void* GetHandle() override { return surface_; }
  gfx::Size GetSize() override { return size_; }
  bool IsOffscreen() override { return true; }
  [[nodiscard]] bool Resize(const gfx::Size& size, float scale_factor,
                            const gfx::ColorSpace& color_space, bool has_alpha) override;
  gfx::SwapResult SwapBuffers(PresentationCallback callback) override;

 private:
  ~PbufferGLSurfaceEGL() override;

  void Destroy();

  gfx::Size size_;
  EGLSurface surface_ = EGL_NO_SURFACE;
};

}  // namespace gl

#endif  // PLATFORM_GL_GL_SURFACE_EGL_H_
