/*
 * Offers an existing GL interface as a display's context provider. The same object serves as both
 * GL interface and context support, and the capabilities are those given at construction. There is
 * no lock, cache controller, Skia context or shared image interface: those getters return null, so
 * a caller must be able to do without them.
 */
#ifndef TESTING_DISPLAY_SHARED_CONTEXT_PROVIDER_H_
#define TESTING_DISPLAY_SHARED_CONTEXT_PROVIDER_H_

#include <memory>
#include <utility>

#include "platform/frame/context/context_provider.h"
#include "platform/gpu/capabilities.h"
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"
#include "platform/gpu/gpu_feature_info.h"

namespace loom {

// A display's GPU context over a GL interface of the test binary's shared context, with the
// capabilities the caller gives it.
class SharedContextProvider : public ContextProvider {
 public:
  explicit SharedContextProvider(std::unique_ptr<gpu::gles2::GLES2ImplementationEGL> gl,
                                 const gpu::Capabilities& capabilities = gpu::Capabilities())
      : gl_(std::move(gl)), capabilities_(capabilities) {}

  // Reports success without making a context current, so the caller has to do that before using
  // GL.
  gpu::ContextResult BindToCurrentThread() override { return gpu::ContextResult::kSuccess; }
  // Observers are not kept, so this provider never tells them of a lost context.
  void AddObserver(ContextLostObserver*) override {}
  void RemoveObserver(ContextLostObserver*) override {}
  base::Lock* GetLock() override { return nullptr; }
  ContextCacheController* CacheController() override { return nullptr; }
  // The in-process context signals its own queries.
  gpu::ContextSupport* ContextSupport() override { return gl_.get(); }
  GrDirectContext* GrContext() override { return nullptr; }
  gpu::SharedImageInterface* SharedImageInterface() override { return nullptr; }
  const gpu::Capabilities& ContextCapabilities() const override { return capabilities_; }
  const gpu::GpuFeatureInfo& GetGpuFeatureInfo() const override { return feature_info_; }
  gpu::gles2::GLES2Interface* ContextGL() override { return gl_.get(); }

 private:
  // Private because the provider is reference counted: it goes away with its last reference and
  // cannot live on the stack.
  ~SharedContextProvider() override = default;

  // Owned here, so pointers from ContextGL and ContextSupport are valid only while the provider
  // lives.
  std::unique_ptr<gpu::gles2::GLES2ImplementationEGL> gl_;
  const gpu::Capabilities capabilities_;
  gpu::GpuFeatureInfo feature_info_;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_SHARED_CONTEXT_PROVIDER_H_
