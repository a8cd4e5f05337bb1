/*
 * Makes a single GL context on the first Get() and keeps it in a function-local static behind
 * Made(). Make() builds the share group, surface and context in that order, reads the starting
 * state, and gives the thread back whatever was current. The first call of Made() also registers
 * an Ender, whose TearDown() destroys the context once the tests have run, ahead of static
 * destruction.
 */
#include "testing/gl/shared_gl_context.h"

#include "gtest/gtest.h"
#include "platform/gl/init/gl_factory.h"

namespace gl {

namespace {

class Ender : public testing::Environment {
 public:
  explicit Ender(std::unique_ptr<SharedGLContext>* made) : made_(made) {}
  void TearDown() override { made_->reset(); }

 private:
  std::unique_ptr<SharedGLContext>* const made_;
};

}  // namespace

// static
SharedGLContext* SharedGLContext::Get() {
  // Set before the attempt, so a machine without EGL is asked once, and a call after Ender has
  // emptied the pointer gets null, not a second context.
  static bool tried = false;
  if (!tried) {
    tried = true;
    Made() = Make();
  }
  return Made().get();
}

SharedGLContext::~SharedGLContext() {
  // Null when Make() gave up before it had a context; the half-made object is still destroyed
  // through here.
  if (context_) context_->ReleaseCurrent(nullptr);
}

// static
std::unique_ptr<SharedGLContext>& SharedGLContext::Made() {
  static std::unique_ptr<SharedGLContext> made;
  [[maybe_unused]] static testing::Environment* const ender =
      testing::AddGlobalTestEnvironment(new Ender(&made));
  return made;
}

// static
std::unique_ptr<SharedGLContext> SharedGLContext::Make() {
  // Plain new, because std::make_unique cannot reach the private constructor.
  auto made = std::unique_ptr<SharedGLContext>(new SharedGLContext());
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
  // GL queries answer for the current context, so this must come after MakeCurrent() and before
  // the release below.
  made->made_state_ = GLStateSnapshot::Capture();
  if (!previous) {
    made->context_->ReleaseCurrent(made->surface_.get());
  } else if (!previous->MakeCurrent(previous_surface)) {
    return nullptr;
  }
  return made;
}

bool SharedGLContext::MakeCurrent() { return context_->MakeCurrent(surface_.get()); }

}  // namespace gl
