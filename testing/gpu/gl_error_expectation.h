#ifndef TESTING_GPU_GL_ERROR_EXPECTATION_H_
#define TESTING_GPU_GL_ERROR_EXPECTATION_H_

#include <string>
#include <vector>

namespace gpu {

// The GL adapter, and the shared context state after the Skia output's GL work, treat a GL error
// or a failed shader as a lost context and go on, so that outside data never ends the process; a
// mistake of the project's own would then pass unseen. Every test binary that links the platform
// fakes therefore fails the running test on each failure reported (gl_failure.h), whatever
// thread finds it. A test that causes failures on purpose
// holds one of these: while it lives, failures are collected here instead. One at a time.
class ScopedExpectGLFailures {
 public:
  ScopedExpectGLFailures();
  ScopedExpectGLFailures(const ScopedExpectGLFailures&) = delete;
  ScopedExpectGLFailures& operator=(const ScopedExpectGLFailures&) = delete;
  ~ScopedExpectGLFailures();

  // The names of the failed calls so far, in order.
  std::vector<std::string> calls() const;
  // What failed, as the report describes it, in the same order.
  std::vector<std::string> failures() const;
};

}  // namespace gpu

#endif  // TESTING_GPU_GL_ERROR_EXPECTATION_H_
