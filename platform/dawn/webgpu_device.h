#ifndef PLATFORM_DAWN_WEBGPU_DEVICE_H_
#define PLATFORM_DAWN_WEBGPU_DEVICE_H_

#include <cstdint>
#include <map>
#include <memory>

#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/dawn/webgpu.h"
#include "platform/dawn/webgpu_library.h"
#include "platform/dawn/webgpu_screen.h"
#include "platform/win/windef.h"

namespace dawn {

struct Connection {
  webgpu_library::Instance instance = nullptr;
  webgpu_library::Adapter adapter = nullptr;
};

}  // namespace dawn

// A device of the library, its queue, and the screens its swap chains present into. Used on one
// sequence at a time; the screens are read on any.
struct WGPUDeviceImpl {
  const webgpu_library::Procs* procs = nullptr;
  dawn::Connection connection;
  webgpu_library::Device device = nullptr;
  webgpu_library::Queue queue = nullptr;
  WGPUErrorCallback uncaptured_error_callback = nullptr;
  void* uncaptured_error_userdata = nullptr;

  base::Lock screens_lock;
  // The screen of the swap chain made last for each window.
  std::map<HWND, std::shared_ptr<const dawn::Screen>> screens GUARDED_BY(screens_lock);
};

#endif  // PLATFORM_DAWN_WEBGPU_DEVICE_H_
