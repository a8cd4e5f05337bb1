#ifndef PLATFORM_GL_GPU_PREFERENCE_H_
#define PLATFORM_GL_GPU_PREFERENCE_H_

namespace gl {

// Which of the machine's GPUs is wanted, or is believed active.
enum class GpuPreference {
  kDefault = 0,
  kLowPower = 1,
  kHighPerformance = 2,
};

}  // namespace gl

#endif  // PLATFORM_GL_GPU_PREFERENCE_H_
