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
    return made->context_ ? made : nullptr;
  }();
  return shared;
}

bool SharedGLContext::MakeCurrent() { return context_->MakeCurrent(surface_.get()); }

}  // namespace gl
