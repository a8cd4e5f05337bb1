#ifndef TESTING_GPU_TEST_CONTEXT_PROVIDER_H_
#define TESTING_GPU_TEST_CONTEXT_PROVIDER_H_

#include <memory>
#include <utility>

#include "platform/base/containers/observer_list.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/frame/context/context_cache_controller.h"
#include "platform/frame/context/context_provider.h"
#include "testing/gpu/test_context_support.h"
#include "testing/gpu/test_gles2_interface.h"

namespace loom {

// A context provider over a recording GLES2 interface. Make with base::MakeRefCounted.
class TestContextProvider : public ContextProvider {
 public:
  TestContextProvider() = default;

  gpu::ContextResult BindToCurrentThread() override { return gpu::ContextResult::kSuccess; }
  base::Lock* GetLock() override { return nullptr; }
  GrDirectContext* GrContext() override { return gr_context_; }
  gpu::SharedImageInterface* SharedImageInterface() override { return nullptr; }
  void AddObserver(ContextLostObserver* observer) override { observers_.AddObserver(observer); }
  void RemoveObserver(ContextLostObserver* observer) override {
    observers_.RemoveObserver(observer);
  }
  gpu::gles2::GLES2Interface* ContextGL() override { return &gl_; }
  const gpu::Capabilities& ContextCapabilities() const override { return capabilities_; }
  const gpu::GpuFeatureInfo& GetGpuFeatureInfo() const override { return gpu_feature_info_; }
  gpu::ContextSupport* ContextSupport() override { return &support_; }
  ContextCacheController* CacheController() override { return cache_controller_.get(); }

  // Tells every observer, as a real context does when the GPU loses it. An observer may drop
  // the last other reference to this provider.
  void LoseContext() {
    base::scoped_refptr<TestContextProvider> keep_alive(this);
    for (ContextLostObserver& observer : observers_) observer.OnContextLost();
  }

  bool HasObserver(const ContextLostObserver* observer) const {
    return observers_.HasObserver(observer);
  }
  TestGLES2Interface& test_gl() { return gl_; }
  gpu::Capabilities& test_capabilities() { return capabilities_; }
  gpu::GpuFeatureInfo& test_gpu_feature_info() { return gpu_feature_info_; }
  TestContextSupport& test_support() { return support_; }
  // None until a test sets one; `context` must outlive its use.
  void SetGrContext(GrDirectContext* context) { gr_context_ = context; }
  // None until a test sets one.
  void SetCacheController(std::unique_ptr<ContextCacheController> controller) {
    cache_controller_ = std::move(controller);
  }

 protected:
  ~TestContextProvider() override = default;

 private:
  TestGLES2Interface gl_;
  GrDirectContext* gr_context_ = nullptr;
  gpu::Capabilities capabilities_;
  gpu::GpuFeatureInfo gpu_feature_info_;
  TestContextSupport support_;
  std::unique_ptr<ContextCacheController> cache_controller_;
  base::ObserverList<ContextLostObserver> observers_;
};

}  // namespace loom

#endif  // TESTING_GPU_TEST_CONTEXT_PROVIDER_H_
