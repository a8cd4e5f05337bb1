#ifndef TESTING_GL_SHARED_GL_STATE_CHECK_H_
#define TESTING_GL_SHARED_GL_STATE_CHECK_H_

namespace gl {

// Held by a fixture over the shared context from before its set-up until after its tear-down
// (a base, or a member declared before anything that owns GL objects). Made, it makes the
// context current on the calling thread in the state the context was made with: state an
// earlier user left is put back, and named on stderr. Destroyed, it fails the running test for
// every piece of state left changed and every GL error left unread, then puts the state back,
// so that no later test inherits the fault.
class SharedGLStateCheck {
 public:
  SharedGLStateCheck();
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
};

}  // namespace gl

#endif  // TESTING_GL_SHARED_GL_STATE_CHECK_H_
