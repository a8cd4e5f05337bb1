#ifndef PLATFORM_GPU_GPU_PROCESS_ACTIVITY_FLAGS_H_
#define PLATFORM_GPU_GPU_PROCESS_ACTIVITY_FLAGS_H_

#include <cstdint>

namespace gpu {

// What the GPU process was doing, as flags the browser reads after a crash of the process.
class GpuProcessActivityFlags {
 public:
  enum ActivityFlag : uint32_t {
    FLAG_LOADING_PROGRAM_BINARY = 1 << 0,
  };

  GpuProcessActivityFlags() = default;

  void SetFlag(ActivityFlag flag) { flags_ |= flag; }
  void UnsetFlag(ActivityFlag flag) { flags_ &= ~static_cast<uint32_t>(flag); }
  bool IsFlagSet(ActivityFlag flag) const { return (flags_ & flag) != 0; }

 private:
  uint32_t flags_ = 0;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_GPU_PROCESS_ACTIVITY_FLAGS_H_
