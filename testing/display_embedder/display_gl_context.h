#ifndef TESTING_DISPLAY_EMBEDDER_DISPLAY_GL_CONTEXT_H_
#define TESTING_DISPLAY_EMBEDDER_DISPLAY_GL_CONTEXT_H_

#include <memory>
#include <optional>

#include "gtest/gtest.h"
#include "loom/service/display/display_compositor_memory_and_task_controller.h"
#include "loom/service/display_embedder/loom_process_context_provider.h"
#include "loom/service/display_embedder/output_surface_provider_impl.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/test/test_mock_time_task_runner.h"
#include "platform/base/threading/thread_task_runner_handle.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"
#include "testing/gl/gl_state_snapshot.h"
#include "testing/gpu/test_gpu_thread.h"

namespace loom {

// The GL context that a display drawing with the GL renderer gets from the GPU process: made by
// the output-surface provider's own rule, over an in-process command buffer whose GPU sequence
// runs on a thread of its own, with the capabilities and workarounds the driver really gives.
// Making one costs far more than a test, so a test binary has one, made on first use, current on
// the test thread, and ended once the tests are done.
class DisplayGLContext {
 public:
  // Null when this machine cannot make the context.
  static DisplayGLContext* Get() {
    std::unique_ptr<DisplayGLContext>& made = Made();
    if (!made) {
      auto context = std::unique_ptr<DisplayGLContext>(new DisplayGLContext());
      if (context->provider_->BindToCurrentThread() != gpu::ContextResult::kSuccess) return nullptr;
      context->made_state_ = gl::GLStateSnapshot::Capture();
      made = std::move(context);
    }
    return made.get();
  }

  LoomProcessContextProvider* provider() const { return provider_.get(); }
  // Where the images the display reads live.
  gpu::SharedImageManager* shared_image_manager() { return gpu_.shared_image_manager(); }
  // The state the context had when made, which every test starts from and leaves.
  const gl::GLStateSnapshot& made_state() const { return *made_state_; }

  // Makes the context current on the test thread, as the display's sequence keeps it.
  [[nodiscard]] bool MakeCurrent() {
    auto* gl = static_cast<gpu::gles2::GLES2ImplementationEGL*>(provider_->ContextGL());
    return gl->context()->MakeCurrent(gl->surface());
  }

 private:
  // Only the context-making rule of the GPU process's provider is used.
  class ContextMaker : public OutputSurfaceProviderImpl {
   public:
    explicit ContextMaker(gpu::CommandBufferTaskExecutor* executor)
        : OutputSurfaceProviderImpl(nullptr, executor, nullptr, nullptr, nullptr,
                                    /*plain_device=*/true) {}
    using OutputSurfaceProviderImpl::CreateContextProvider;
  };

  class Ender : public testing::Environment {
   public:
    void TearDown() override { Made().reset(); }
  };

  DisplayGLContext() {
    // The context's idle-time and memory-dump tasks go to a runner of the binary's lifetime,
    // not to the task environment of the test that happens to come first.
    base::ThreadTaskRunnerHandle handle(idle_runner_);
    ContextMaker maker(gpu_.executor());
    // The tests draw translucent roots and read their alpha back, as a display whose window
    // keeps an alpha channel shows them.
    RendererSettings settings;
    settings.requires_alpha_channel = true;
    provider_ = maker.CreateContextProvider(nullptr, &dependency_, settings);
  }

  static std::unique_ptr<DisplayGLContext>& Made() {
    static std::unique_ptr<DisplayGLContext> made;
    // Ends the context while the GPU thread and the test framework still stand.
    [[maybe_unused]] static testing::Environment* const ender =
        testing::AddGlobalTestEnvironment(new Ender());
    return made;
  }

  TestGpuThread gpu_;
  DisplayCompositorMemoryAndTaskController dependency_{gpu_.executor(), nullptr};
  base::scoped_refptr<base::TestMockTimeTaskRunner> idle_runner_ =
      base::MakeRefCounted<base::TestMockTimeTaskRunner>();
  base::scoped_refptr<LoomProcessContextProvider> provider_;
  std::optional<gl::GLStateSnapshot> made_state_;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_EMBEDDER_DISPLAY_GL_CONTEXT_H_
