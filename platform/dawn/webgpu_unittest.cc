#include "platform/dawn/webgpu.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WebGPUDeviceTest, UncapturedErrorsReachTheLastCallbackInstalled) {
  WGPUDevice device = dawn::CreateDevice();
  dawn::ReportUncapturedError(device, WGPUErrorType_Validation, "dropped");
  std::string seen;
  wgpuDeviceSetUncapturedErrorCallback(
      device,
      [](WGPUErrorType type, const char* message, void* userdata) {
        *static_cast<std::string*>(userdata) += std::to_string(type) + message;
      },
      &seen);
  dawn::ReportUncapturedError(device, WGPUErrorType_OutOfMemory, "oom");
  wgpuDeviceSetUncapturedErrorCallback(device, nullptr, nullptr);
  dawn::ReportUncapturedError(device, WGPUErrorType_Unknown, "dropped");
  EXPECT_EQ(seen, "2oom");
  dawn::ReleaseDevice(device);
}

}  // namespace
