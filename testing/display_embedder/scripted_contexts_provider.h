/*
 * Lets a test make a display's GL contexts fail to start, and watch the attempts. The test picks a
 * result with set_failure, and CreateContextProvider then returns either a failing provider or the
 * one the base class makes. The failing provider is an ordinary in-process provider given a
 * factory for command buffers whose Initialize returns the chosen result. Both outcomes are
 * counted and remembered as the last context.
 */
#ifndef TESTING_DISPLAY_EMBEDDER_SCRIPTED_CONTEXTS_PROVIDER_H_
#define TESTING_DISPLAY_EMBEDDER_SCRIPTED_CONTEXTS_PROVIDER_H_

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "loom/service/display_embedder/loom_process_context_provider.h"
#include "loom/service/display_embedder/output_surface_provider_impl.h"
#include "platform/base/bind.h"
#include "platform/gpu/ipc/in_process_command_buffer.h"

namespace loom {

// A command buffer whose start always ends with one result.
class FailingCommandBuffer : public gpu::InProcessCommandBuffer {
 public:
  FailingCommandBuffer(gpu::CommandBufferTaskExecutor* executor, std::string url,
                       gpu::ContextResult result)
      : InProcessCommandBuffer(executor, std::move(url)), result_(result) {}

  // The base class's Initialize is not called and the arguments are ignored, so nothing is set up
  // behind the result. A success value would therefore announce a command buffer that was never
  // started.
  gpu::ContextResult Initialize(base::scoped_refptr<gl::GLSurface>, bool, gpu::SurfaceHandle,
                                const gpu::ContextCreationAttribs&, gpu::GpuMemoryBufferManager*,
                                gpu::ImageFactory*, gpu::GpuChannelManagerDelegate*,
                                base::scoped_refptr<base::SingleThreadTaskRunner>,
                                gpu::SingleTaskSequence*,
                                gpu::DisplayCompositorMemoryAndTaskControllerOnGpu*,
                                gpu::raster::GrShaderCache*,
                                gpu::GpuProcessActivityFlags*) override {
    return result_;
  }

 private:
  const gpu::ContextResult result_;
};

// Replaces only the command buffer and leaves the rest of the start to the base class, so the
// failure takes the same way out as one from a real command buffer.
class FailingContextProvider : public LoomProcessContextProvider {
 public:
  FailingContextProvider(gpu::CommandBufferTaskExecutor* executor,
                         DisplayCompositorMemoryAndTaskController* dependency,
                         gpu::ContextResult result)
      : LoomProcessContextProvider(
            executor, nullptr, nullptr, nullptr, nullptr, dependency, RendererSettings(),
            base::BindOnce(
                [](gpu::ContextResult result, gpu::CommandBufferTaskExecutor* executor,
                   std::string url) -> std::unique_ptr<gpu::InProcessCommandBuffer> {
                  // The result is bound when the provider is made; the executor and url arrive
                  // when the factory runs. Being a once callback, the factory makes at most one
                  // command buffer per provider.
                  return std::make_unique<FailingCommandBuffer>(executor, std::move(url), result);
                },
                result)) {}

 private:
  ~FailingContextProvider() override = default;
};

// The GPU process's provider whose GL contexts, once told, fail to start with a given result.
class ScriptedContextsProvider : public OutputSurfaceProviderImpl {
 public:
  // The executor goes to the base class and is also kept here, because the failing branch builds
  // its contexts itself. It is not owned and must outlive this provider.
  ScriptedContextsProvider(GpuServiceImpl* service, gpu::CommandBufferTaskExecutor* executor,
                           gpu::GpuChannelManagerDelegate* delegate)
      : OutputSurfaceProviderImpl(service, executor, delegate, nullptr, nullptr,
                                  /*plain_device=*/true),
        executor_(executor) {}

  void set_failure(std::optional<gpu::ContextResult> failure) { failure_ = failure; }
  int contexts_made() const { return contexts_made_; }
  // The context of the last attempt; valid while the display that took it lives.
  LoomProcessContextProvider* last_context() const { return last_context_; }

 protected:
  base::scoped_refptr<LoomProcessContextProvider> CreateContextProvider(
      HWND window, DisplayCompositorMemoryAndTaskController* gpu_dependency,
      const RendererSettings& renderer_settings) override {
    // Counted before the outcome is chosen, so failures count too: two failed attempts and a good
    // one leave 3.
    ++contexts_made_;
    base::scoped_refptr<LoomProcessContextProvider> context;
    if (failure_) {
      context = base::MakeRefCounted<FailingContextProvider>(executor_, gpu_dependency, *failure_);
    } else {
      context = OutputSurfaceProviderImpl::CreateContextProvider(window, gpu_dependency,
                                                                 renderer_settings);
    }
    // A raw pointer, so this record does not keep the context alive after the display lets go of
    // it.
    last_context_ = context.get();
    return context;
  }

 private:
  gpu::CommandBufferTaskExecutor* const executor_;
  // Empty means real contexts. A value is not used up by an attempt: every later context fails the
  // same way until set_failure is called with nullopt.
  std::optional<gpu::ContextResult> failure_;
  int contexts_made_ = 0;
  LoomProcessContextProvider* last_context_ = nullptr;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_EMBEDDER_SCRIPTED_CONTEXTS_PROVIDER_H_
