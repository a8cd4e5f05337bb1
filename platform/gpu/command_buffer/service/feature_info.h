#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_FEATURE_INFO_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_FEATURE_INFO_H_

#include "platform/base/memory/ref_counted.h"
#include "platform/gpu/gpu_driver_bug_workarounds.h"
#include "platform/gpu/gpu_feature_info.h"

namespace gpu::gles2 {

// The workarounds and GPU features a GL context of the service runs with; shared by the
// context's users.
class FeatureInfo : public base::RefCountedThreadSafe<FeatureInfo> {
 public:
  FeatureInfo(const GpuDriverBugWorkarounds& workarounds, const GpuFeatureInfo& gpu_feature_info)
      : workarounds_(workarounds), gpu_feature_info_(gpu_feature_info) {}
  FeatureInfo(const FeatureInfo&) = delete;
  FeatureInfo& operator=(const FeatureInfo&) = delete;

  const GpuDriverBugWorkarounds& workarounds() const { return workarounds_; }
  const GpuFeatureInfo& gpu_feature_info() const { return gpu_feature_info_; }

 private:
  friend class base::RefCountedThreadSafe<FeatureInfo>;
  ~FeatureInfo() = default;

  const GpuDriverBugWorkarounds workarounds_;
  const GpuFeatureInfo gpu_feature_info_;
};

}  // namespace gpu::gles2

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_FEATURE_INFO_H_
