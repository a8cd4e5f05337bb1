#include "platform/gl/gl_fence.h"

#include <algorithm>
#include <cstdint>

#include "platform/gl/gl_bindings.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_display_egl.h"

namespace gl {
namespace {

GLsync AsSync(void* sync) { return static_cast<GLsync>(sync); }

}  // namespace

// static
bool GLFence::IsGpuFenceSupported() {
  GLDisplayEGL* display = GLDisplayEGL::GetInstance();
  return display && display->HasExtension("EGL_ANDROID_native_fence_sync");
}

// static
std::unique_ptr<GLFence> GLFence::Create() {
  if (!GLContext::GetCurrent()) return nullptr;
  GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (!sync) return nullptr;
  // Flushed so that a wait in another context, or on the CPU, is bound to finish.
  glFlush();
  return std::unique_ptr<GLFence>(new GLFence(sync));
}

GLFence::~GLFence() { glDeleteSync(AsSync(sync_)); }

bool GLFence::HasCompleted() {
  GLint status = GL_UNSIGNALED;
  glGetSynciv(AsSync(sync_), GL_SYNC_STATUS, 1, nullptr, &status);
  return status == GL_SIGNALED;
}

bool GLFence::ClientWait(base::TimeDelta timeout) {
  const GLuint64 nanoseconds = static_cast<GLuint64>(std::max<int64_t>(timeout.InMicroseconds(), 0)) * 1000;
  const GLenum result = glClientWaitSync(AsSync(sync_), 0, nanoseconds);
  return result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED;
}

void GLFence::ServerWait() { glWaitSync(AsSync(sync_), 0, GL_TIMEOUT_IGNORED); }

}  // namespace gl
