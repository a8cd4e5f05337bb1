/*
 * Opens the EGL display and picks the two pbuffer configurations that surfaces and contexts are
 * created with. GetInstance runs Initialize once, and callers then read the stored handles.
 * Initialize goes in the order EGL demands: get the display, initialize it, then query extensions
 * and configurations.
 */
#include "platform/gl/gl_display_egl.h"

#include "platform/base/logging.h"
#include "platform/gl/extension_list.h"

namespace gl {
namespace {

// Takes the first configuration EGL offers. A successful call may still match nothing, so the
// count is checked as well; both cases give null.
EGLConfig ChooseConfig(EGLDisplay display, const EGLint* attributes) {
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) return nullptr;
  return config;
}

}  // namespace

// static
GLDisplayEGL* GLDisplayEGL::GetInstance() {
  // Deliberately never destroyed: see the class comment.
  static GLDisplayEGL* const instance = [] {
    // The static initializer runs once even if several threads arrive together. A failure is
    // remembered too: later calls return null without trying again.
    auto* display = new GLDisplayEGL();
    if (display->Initialize()) return display;
    delete display;
    return static_cast<GLDisplayEGL*>(nullptr);
  }();
  return instance;
}

bool GLDisplayEGL::HasExtension(const char* name) const { return HasExtensionName(extensions_, name); }

bool GLDisplayEGL::Initialize() {
  display_ = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display_ == EGL_NO_DISPLAY) {
    LOG(ERROR) << "No surfaceless EGL display";
    return false;
  }
  EGLint major = 0;
  EGLint minor = 0;
  if (!eglInitialize(display_, &major, &minor)) {
    LOG(ERROR) << "eglInitialize failed: 0x" << std::hex << eglGetError();
    return false;
  }
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return false;
  const char* extensions = eglQueryString(display_, EGL_EXTENSIONS);
  // A failed query leaves an empty list, so HasExtension answers false and callers take their
  // fallbacks.
  extensions_ = extensions ? extensions : "";

  // EGL treats the colour, depth and stencil sizes as minimums, while the pbuffer and OpenGL ES 3
  // bits must be present.
  const EGLint rgba8[] = {EGL_RED_SIZE,        8, EGL_GREEN_SIZE,   8, EGL_BLUE_SIZE,
                          8,                   EGL_ALPHA_SIZE,    8, EGL_DEPTH_SIZE,
                          24,                  EGL_STENCIL_SIZE,  8, EGL_SURFACE_TYPE,
                          EGL_PBUFFER_BIT,     EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                          EGL_NONE};
  config_ = ChooseConfig(display_, rgba8);
  if (!config_) {
    LOG(ERROR) << "No RGBA8 pbuffer configuration for OpenGL ES 3";
    return false;
  }
  const EGLint rgb565[] = {EGL_RED_SIZE,        5, EGL_GREEN_SIZE,     6,
                           EGL_BLUE_SIZE,       5, EGL_ALPHA_SIZE,     0,
                           EGL_SURFACE_TYPE,    EGL_PBUFFER_BIT,   EGL_RENDERABLE_TYPE,
                           EGL_OPENGL_ES3_BIT,  EGL_NONE};
  rgb565_config_ = ChooseConfig(display_, rgb565);
  // Unlike the RGBA8 configuration, this one is optional. With the fallback, both configurations
  // are non-null whenever Initialize succeeds.
  if (!rgb565_config_) rgb565_config_ = config_;
  return true;
}

}  // namespace gl
