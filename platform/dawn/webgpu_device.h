#ifndef PLATFORM_DAWN_WEBGPU_DEVICE_H_
#define PLATFORM_DAWN_WEBGPU_DEVICE_H_

#include <cstdint>
#include <vector>

#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/base/time/time.h"
#include "platform/dawn/webgpu.h"
#include "platform/dawn/webgpu_library.h"

namespace dawn {

// A library that answers nothing in this long is taken as refusing.
inline constexpr base::TimeDelta kLibraryAnswerLimit = base::Seconds(20);

struct Connection {
  webgpu_library::Instance instance = nullptr;
  webgpu_library::Adapter adapter = nullptr;
};

// Runs the library's events until `*done`; false when it gives no answer in time.
[[nodiscard]] bool WaitFor(const webgpu_library::Procs* procs, webgpu_library::Instance instance,
                           const bool* done);

}  // namespace dawn

// A device of the library, its queue, and the screen its swap chains present into. Used on one
// sequence at a time; the screen is read on any.
struct WGPUDeviceImpl {
  const webgpu_library::Procs* procs = nullptr;
  dawn::Connection connection;
  webgpu_library::Device device = nullptr;
  webgpu_library::Queue queue = nullptr;
  WGPUErrorCallback uncaptured_error_callback = nullptr;
  void* uncaptured_error_userdata = nullptr;

  base::Lock screen_lock;
  uint32_t screen_width GUARDED_BY(screen_lock) = 0;
  uint32_t screen_height GUARDED_BY(screen_lock) = 0;
  std::vector<uint32_t> screen GUARDED_BY(screen_lock);
};

#endif  // PLATFORM_DAWN_WEBGPU_DEVICE_H_
