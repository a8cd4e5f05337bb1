/*
 * Checks the Dawn context holder against a device from `dawn::CreateDevice` and against none. The
 * first test follows construction, an error and destruction in order; the second shows that a null
 * device leaves both the holder and the support without a context.
 */
#include "gpu/skia_bindings/grcontext_for_dawn_device.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/dawn/webgpu.h"
#include "platform/gpu/command_buffer/client/webgpu_interface.h"
#include "testing/gpu/test_context_support.h"

namespace skia_bindings {
namespace {

class TestWebGPUInterface : public gpu::webgpu::WebGPUInterface {
 public:
  explicit TestWebGPUInterface(WGPUDevice device) : device_(device) {}
  WGPUDevice GetDevice() override { return device_; }

 private:
  const WGPUDevice device_;
};

TEST(GrContextForDawnDeviceTest, MakesAContextOverTheDeviceAndSilencesItsErrors) {
  WGPUDevice device = dawn::CreateDevice();
  int errors = 0;
  // A counting callback goes on first, so a count still at 0 after the reported error proves that
  // the constructor replaced it.
  wgpuDeviceSetUncapturedErrorCallback(
      device, [](WGPUErrorType, const char*, void* errors) { ++*static_cast<int*>(errors); },
      &errors);
  TestWebGPUInterface webgpu(device);
  loom::TestContextSupport support;
  auto context = std::make_unique<GrContextForDawnDevice>(&webgpu, &support, gpu::Capabilities(),
                                                          1 << 20, 1 << 16);
  ASSERT_NE(context->gr_context(), nullptr);
  EXPECT_EQ(support.gr_context(), context->gr_context());
  EXPECT_EQ(context->gr_context()->getResourceCacheLimit(), 1u << 20);
  const GrContextOptions& options = context->gr_context()->threadSafeProxy()->options();
  EXPECT_EQ(options.fGlyphCacheTextureMaximumBytes, 1u << 16);
  // Nothing in this holder turns the option on, unlike the GLES2 one, which takes it as a
  // parameter.
  EXPECT_FALSE(options.fAllowBilerpFromGlyphAtlas);
  dawn::ReportUncapturedError(device, WGPUErrorType_Validation, "ignored");
  EXPECT_EQ(errors, 0);

  // The holder goes before the device, since its Skia context is built on that device.
  context.reset();
  EXPECT_EQ(support.gr_context(), nullptr);
  dawn::ReleaseDevice(device);
}

TEST(GrContextForDawnDeviceTest, WithoutADeviceThereIsNoContextAndTheSupportIsNotTold) {
  TestWebGPUInterface webgpu(nullptr);
  loom::TestContextSupport support;
  GrContextForDawnDevice context(&webgpu, &support, gpu::Capabilities(), 1 << 20, 1 << 16);
  EXPECT_EQ(context.gr_context(), nullptr);
  EXPECT_EQ(support.gr_context(), nullptr);
}

}  // namespace
}  // namespace skia_bindings
