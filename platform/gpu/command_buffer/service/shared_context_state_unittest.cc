#include "platform/gpu/command_buffer/service/shared_context_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/bind.h"
#include "platform/gl/gl_bindings.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"
#include "testing/gpu/gl_error_expectation.h"

namespace gpu {
namespace {

class CountingLossObserver : public SharedContextState::ContextLostObserver {
 public:
  void OnContextLost() override { ++losses; }
  int losses = 0;
};

// GL work done on the context outside the GL adapter, as the Skia output's is: an error it
// raised is reported as the adapter reports its own and loses the context as the service's
// choice (a synthetic loss, which never ends the process); work that raised none leaves the
// context alone.
TEST(SharedContextStateGLErrorTest, AGLErrorIsReportedAndLosesTheContext) {
  gl::SharedGLContext* shared = gl::SharedGLContext::Get();
  if (!shared) GTEST_SKIP() << "no EGL on this machine";
  const struct {
    const char* name;
    std::function<void()> work;
    std::vector<std::string> failures;
  } kCases[] = {
      {"clean", [] { glBindTexture(GL_TEXTURE_2D, 0); }, {}},
      {"unknown capability", [] { glEnable(0x1234); }, {"GL error 0x500"}},
      {"negative size", [] { glLineWidth(-1.0f); }, {"GL error 0x501"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    gl::SharedGLStateCheck state_check;
    std::vector<bool> synthetic_losses;
    auto state = base::MakeRefCounted<SharedContextState>(
        base::scoped_refptr<gl::GLShareGroup>(shared->share_group()),
        base::scoped_refptr<gl::GLSurface>(shared->surface()),
        base::scoped_refptr<gl::GLContext>(shared->context()), false,
        base::BindOnce([](std::vector<bool>* heard, bool synthetic,
                          error::ContextLostReason) { heard->push_back(synthetic); },
                       &synthetic_losses),
        GrContextType::kGL, nullptr, false);
    ASSERT_TRUE(state->InitializeGrContext(GpuPreferences(), GpuDriverBugWorkarounds()));
    CountingLossObserver observer;
    state->AddContextLostObserver(&observer);
    const bool clean = c.failures.empty();
    ScopedExpectGLFailures expected;
    c.work();
    EXPECT_EQ(state->CheckForGLErrors("Work"), clean);
    EXPECT_EQ(expected.failures(), c.failures);
    EXPECT_EQ(expected.calls(), std::vector<std::string>(c.failures.size(), "Work"));
    EXPECT_EQ(state->context_lost(), !clean);
    EXPECT_EQ(observer.losses, clean ? 0 : 1);
    EXPECT_EQ(synthetic_losses, clean ? std::vector<bool>() : std::vector<bool>{true});
    if (!clean) {
      EXPECT_EQ(state->context_lost_reason(), error::kUnknown);
      // Lost, the state reads no more errors and reports none.
      glEnable(0x1234);
      EXPECT_FALSE(state->CheckForGLErrors("Later"));
      EXPECT_EQ(expected.calls().size(), 1u);
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    }
    state->RemoveContextLostObserver(&observer);
    state = nullptr;
    // The state releases the context as it goes; the check and later tests draw on it.
    EXPECT_TRUE(shared->MakeCurrent());
  }
}

}  // namespace
}  // namespace gpu
