#ifndef TESTING_GPU_TEST_CONTEXT_PROVIDER_H_
#define TESTING_GPU_TEST_CONTEXT_PROVIDER_H_

#include "platform/frame/context/context_provider.h"
#include "testing/gpu/test_gles2_interface.h"

namespace loom {

// A context provider over a recording GLES2 interface. Make with base::MakeRefCounted.
class TestContextProvider : public ContextProvider {
 public:
  TestContextProvider() = default;

  gpu::gles2::GLES2Interface* ContextGL() override { return &gl_; }
  const gpu::Capabilities& ContextCapabilities() const override { return capabilities_; }

  TestGLES2Interface& test_gl() { return gl_; }
  gpu::Capabilities& test_capabilities() { return capabilities_; }

 protected:
  ~TestContextProvider() override = default;

 private:
  TestGLES2Interface gl_;
  gpu::Capabilities capabilities_;
};

}  // namespace loom

#endif  // TESTING_GPU_TEST_CONTEXT_PROVIDER_H_
