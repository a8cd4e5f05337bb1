/*
 * Records the thread's current EGL display, context and surfaces on construction and rebinds them
 * on destruction, so both must happen on the same thread.
 */
#include "platform/dawn/scoped_egl_restore.h"

namespace dawn {

ScopedEGLRestore::ScopedEGLRestore()
    : display_(eglGetCurrentDisplay()),
      context_(eglGetCurrentContext()),
      draw_(eglGetCurrentSurface(EGL_DRAW)),
      read_(eglGetCurrentSurface(EGL_READ)) {}

ScopedEGLRestore::~ScopedEGLRestore() {
  if (eglGetCurrentContext() == context_ && eglGetCurrentSurface(EGL_DRAW) == draw_ &&
      eglGetCurrentSurface(EGL_READ) == read_) {
    return;
  }
  if (context_ != EGL_NO_CONTEXT) {
    eglMakeCurrent(display_, draw_, read_, context_);
    return;
  }
  // No context was current at construction, so display_ is EGL_NO_DISPLAY; unbinding needs the
  // display current now.
  const EGLDisplay current = eglGetCurrentDisplay();
  if (current != EGL_NO_DISPLAY)
    eglMakeCurrent(current, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

}  // namespace dawn
