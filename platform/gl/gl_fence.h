#ifndef PLATFORM_GL_GL_FENCE_H_
#define PLATFORM_GL_GL_FENCE_H_

#include <memory>

#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"

namespace gl {

// A fence: signalled once every command issued before it, in its context, has run. It belongs
// to the display, not to a context, so any context on any thread may wait for it, and it may
// be deleted with no context current.
class LOOM_PLATFORM_EXPORT GLFence {
 public:
  // Whether fences can be exported to and imported from native fence handles.
  static bool IsGpuFenceSupported();

  // Inserts a fence after the commands issued so far and flushes them; null without a current
  // context.
  static std::unique_ptr<GLFence> Create();

  GLFence(const GLFence&) = delete;
  GLFence& operator=(const GLFence&) = delete;
  ~GLFence();

  // Polls, flushing nothing.
  bool HasCompleted();
  // Blocks the calling thread until the fence signals or `timeout` passes; true when signalled.
  bool ClientWait(base::TimeDelta timeout);
  // Makes the current context's later commands wait for the fence, without blocking the
  // calling thread; nothing without a current context.
  void ServerWait();

 private:
  explicit GLFence(void* sync) : sync_(sync) {}

  void* sync_;
};

}  // namespace gl

#endif  // PLATFORM_GL_GL_FENCE_H_
