#ifndef TESTING_GPU_TEST_CONTEXT_PROVIDER_H_
#define TESTING_GPU_TEST_CONTEXT_PROVIDER_H_

#include "platform/base/containers/observer_list.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/frame/context/context_provider.h"
#include "testing/gpu/test_gles2_interface.h"

namespace loom {

// A context provider over a recording GLES2 interface. Make with base::MakeRefCounted.
class TestContextProvider : public ContextProvider {
 public:
  TestContextProvider() = default;

  void AddObserver(ContextLostObserver* observer) override { observers_.AddObserver(observer); }
  void RemoveObserver(ContextLostObserver* observer) override {
    observers_.RemoveObserver(observer);
  }
  gpu::gles2::GLES2Interface* ContextGL() override { return &gl_; }
  const gpu::Capabilities& ContextCapabilities() const override { return capabilities_; }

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

 protected:
  ~TestContextProvider() override = default;

 private:
  TestGLES2Interface gl_;
  gpu::Capabilities capabilities_;
  base::ObserverList<ContextLostObserver> observers_;
};

}  // namespace loom

#endif  // TESTING_GPU_TEST_CONTEXT_PROVIDER_H_
