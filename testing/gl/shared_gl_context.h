#ifndef TESTING_GL_SHARED_GL_CONTEXT_H_
#define TESTING_GL_SHARED_GL_CONTEXT_H_

#include <memory>
#include <optional>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_share_group.h"
#include "platform/gl/gl_surface.h"
#include "testing/gl/gl_state_snapshot.h"

namespace gl {

// The one surfaceless OpenGL ES 3 context of a test binary: making a context costs far more
// than a test, so tests share it and leave it as they found it (unbound objects deleted):
// fixtures hold a SharedGLStateCheck, which checks that. It ends once the tests are done, while
// the driver's threads still stand, so that none of the driver's objects outlive the binary's
// leak check.
class SharedGLContext {
 public:
  // Made on first use; null when this machine has no EGL, and once the tests are done.
  static SharedGLContext* Get();
  ~SharedGLContext();

  // Makes the context current on the calling thread, on its surfaceless surface.
  [[nodiscard]] bool MakeCurrent();

  GLContext* context() const { return context_.get(); }
  GLSurface* surface() const { return surface_.get(); }
  GLShareGroup* share_group() const { return share_group_.get(); }
  // The state the context had when made, which every test starts from.
  const GLStateSnapshot& made_state() const { return *made_state_; }

 private:
  SharedGLContext() = default;
  static std::unique_ptr<SharedGLContext> Make();
  static std::unique_ptr<SharedGLContext>& Made();

  base::scoped_refptr<GLShareGroup> share_group_;
  base::scoped_refptr<GLSurface> surface_;
  base::scoped_refptr<GLContext> context_;
  std::optional<GLStateSnapshot> made_state_;
};

}  // namespace gl

#endif  // TESTING_GL_SHARED_GL_CONTEXT_H_
