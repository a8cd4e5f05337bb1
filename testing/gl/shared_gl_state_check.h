#ifndef TESTING_GL_SHARED_GL_STATE_CHECK_H_
#define TESTING_GL_SHARED_GL_STATE_CHECK_H_

#include <functional>

#include "testing/gl/gl_state_snapshot.h"

namespace gl {

// Held by a fixture over a context the binary's tests share from before its set-up until after
// its tear-down (a base, or a member declared before anything that owns GL objects). Made, it
// makes the context current on the calling thread in the state the context was made with: state
// an earlier user left is put back, and named on stderr. Destroyed, it fails the running test
// for every piece of state left changed and every GL error left unread, then puts the state
// back, so that no later test inherits the fault.
class SharedGLStateCheck {
 public:
  // Over the binary's SharedGLContext; does nothing without one.
  SharedGLStateCheck();
  // Over another shared context: `make_current` makes it current on the calling thread (false
  // when it cannot), `made_state` was read when it was made. Both outlive the check.
  SharedGLStateCheck(std::function<bool()> make_current, const GLStateSnapshot* made_state);
  SharedGLStateCheck(const SharedGLStateCheck&) = delete;
  SharedGLStateCheck& operator=(const SharedGLStateCheck&) = delete;
  ~SharedGLStateCheck();

  // For a fixture whose code under test owns the context while it runs (a renderer changes
  // what it needs and restores nothing): its tear-down puts the state back with this once the
  // code under test is gone, and the check then fails only on GL errors left unread.
  void RestoreState();
  // For a fixture whose helpers set up targets of their own: its tear-down puts back the
  // viewport, the scissor box and the clear values; the check covers everything else.
  void RestoreTargetState();

 private:
  // Whether the context is current on the calling thread; a failure of the test when it cannot
  // be made so.
  bool MakeCurrent();

  const std::function<bool()> make_current_;
  const GLStateSnapshot* const made_state_;
};

}  // namespace gl

#endif  // TESTING_GL_SHARED_GL_STATE_CHECK_H_
