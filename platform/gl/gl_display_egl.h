#ifndef PLATFORM_GL_GL_DISPLAY_EGL_H_
#define PLATFORM_GL_GL_DISPLAY_EGL_H_

#include <string>

#include "platform/gl/gl_bindings.h"

namespace gl {

// The process's one EGL display: Mesa's surfaceless platform, which needs neither a display
// server nor a GPU. Initialised on first use and kept for the life of the process, since
// contexts on any thread may still refer to it at exit.
class GLDisplayEGL {
 public:
  // Null when no EGL display can be initialised on this machine.
  static GLDisplayEGL* GetInstance();

  GLDisplayEGL(const GLDisplayEGL&) = delete;
  GLDisplayEGL& operator=(const GLDisplayEGL&) = delete;

  EGLDisplay display() const { return display_; }
  // The RGBA8 configuration with depth and stencil that every context and pbuffer uses.
  EGLConfig config() const { return config_; }
  // The RGB565 configuration, or the RGBA8 one when the driver has none.
  EGLConfig rgb565_config() const { return rgb565_config_; }
  bool HasExtension(const char* name) const;

 private:
  GLDisplayEGL() = default;
  bool Initialize();

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLConfig config_ = nullptr;
  EGLConfig rgb565_config_ = nullptr;
  std::string extensions_;
};

}  // namespace gl

#endif  // PLATFORM_GL_GL_DISPLAY_EGL_H_
