/*
 * Wraps an EGL fence sync: Create inserts and flushes it, and the other methods poll it, block on
 * it or queue a GPU wait for it. Only Create and ServerWait need a current context.
 */
#include "platform/gl/gl_fence.h"

#include <algorithm>
#include <cstdint>

#include "platform/gl/gl_bindings.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_display_egl.h"

namespace gl {
namespace {

EGLDisplay Display() { return GLDisplayEGL::GetInstance()->display(); }

}  // namespace

// static
bool GLFence::IsGpuFenceSupported() {
  GLDisplayEGL* display = GLDisplayEGL::GetInstance();
  return display && display->HasExtension("EGL_ANDROID_native_fence_sync");
}

// static
std::unique_ptr<GLFence> GLFence::Create() {
  if (!GLContext::GetCurrent()) return nullptr;
  EGLSync sync = eglCreateSync(Display(), EGL_SYNC_FENCE, nullptr);
  if (sync == EGL_NO_SYNC) return nullptr;
  // Flushed so that a wait in another context, or on the CPU, is bound to finish.
  glFlush();
  return std::unique_ptr<GLFence>(new GLFence(sync));
}

GLFence::~GLFence() { eglDestroySync(Display(), sync_); }

bool GLFence::HasCompleted() {
  // Starts as unsignalled so that a failed query reads as not completed.
  EGLAttrib status = EGL_UNSIGNALED;
  eglGetSyncAttrib(Display(), sync_, EGL_SYNC_STATUS, &status);
  return status == EGL_SIGNALED;
}

bool GLFence::ClientWait(base::TimeDelta timeout) {
  // EGLTime is unsigned, so a negative timeout is raised to 0 first, which makes the wait a poll.
  // A timeout of 5 ms is 5000 microseconds and becomes 5000000 ns.
  const EGLTime nanoseconds =
      static_cast<EGLTime>(std::max<int64_t>(timeout.InMicroseconds(), 0)) * 1000;
  // An expired timeout and an EGL error both give false.
  return eglClientWaitSync(Display(), sync_, 0, nanoseconds) == EGL_CONDITION_SATISFIED;
}

void GLFence::ServerWait() {
  if (GLContext::GetCurrent()) eglWaitSync(Display(), sync_, 0);
}

}  // namespace gl
