#include "testing/gl/shared_gl_context.h"

#include "platform/gl/init/gl_factory.h"

namespace gl {

// static
SharedGLContext* SharedGLContext::Get() {
  static SharedGLContext* const shared = []() -> SharedGLContext* {
    // Kept for the life of the process, like the display it stands on.
    auto* made = new SharedGLContext();
    made->share_group_ = base::MakeRefCounted<GLShareGroup>();
    made->surface_ = init::CreateOffscreenGLSurface(gfx::Size());
    if (!made->surface_) return nullptr;
    made->context_ = init::CreateGLContext(made->share_group_.get(), made->surface_.get(),
                                           GLContextAttribs{.client_minor_es_version = 2});
    if (!made->context_) return nullptr;
    // Read while current, then whatever was current on this thread is current again.
    GLContext* const previous = GLContext::GetCurrent();
    GLSurface* const previous_surface = previous ? previous->current_surface() : nullptr;
    if (!made->MakeCurrent()) return nullptr;
    made->made_state_ = GLStateSnapshot::Capture();
    if (!previous) {
      made->context_->ReleaseCurrent(made->surface_.get());
    } else if (!previous->MakeCurrent(previous_surface)) {
      return nullptr;
    }
    return made;
  }();
  return shared;
}

bool SharedGLContext::MakeCurrent() { return context_->MakeCurrent(surface_.get()); }

}  // namespace gl
