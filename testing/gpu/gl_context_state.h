#ifndef TESTING_GPU_GL_CONTEXT_STATE_H_
#define TESTING_GPU_GL_CONTEXT_STATE_H_

#include <utility>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/gl/gl_surface.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "testing/gl/shared_gl_context.h"

namespace gpu {

// The context state of a display drawing on `surface` with the binary's shared GL context: its
// Skia context made, the context current on the surface. Null when any of that fails.
inline base::scoped_refptr<SharedContextState> MakeGLContextStateOn(
    base::scoped_refptr<gl::GLSurface> surface) {
  gl::SharedGLContext* shared = gl::SharedGLContext::Get();
  if (!shared) return nullptr;
  gl::GLSurface* current = surface.get();
  auto state = base::MakeRefCounted<SharedContextState>(
      base::scoped_refptr<gl::GLShareGroup>(shared->share_group()), std::move(surface),
      base::scoped_refptr<gl::GLContext>(shared->context()), false,
      SharedContextState::ContextLostCallback(), GrContextType::kGL, nullptr, false);
  if (!state->InitializeGrContext(GpuPreferences(), GpuDriverBugWorkarounds()) ||
      !state->MakeCurrent(current, /*needs_gl=*/true)) {
    return nullptr;
  }
  return state;
}

}  // namespace gpu

#endif  // TESTING_GPU_GL_CONTEXT_STATE_H_
