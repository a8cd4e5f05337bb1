#ifndef PLATFORM_DAWN_SCOPED_EGL_RESTORE_H_
#define PLATFORM_DAWN_SCOPED_EGL_RESTORE_H_

#include <EGL/egl.h>

namespace dawn {

// Puts back the EGL context (and surfaces) current on the thread when it was made, or none. The
// WebGPU library makes its own context current wherever it works and leaves it there: the
// thread's own GL context would be lost to its users, and the library's could not be made
// current on the next thread that uses the device.
class ScopedEGLRestore {
 public:
  ScopedEGLRestore();
  ScopedEGLRestore(const ScopedEGLRestore&) = delete;
  ScopedEGLRestore& operator=(const ScopedEGLRestore&) = delete;
  ~ScopedEGLRestore();

 private:
  const EGLDisplay display_;
  const EGLContext context_;
  const EGLSurface draw_;
  const EGLSurface read_;
};

}  // namespace dawn

#endif  // PLATFORM_DAWN_SCOPED_EGL_RESTORE_H_
