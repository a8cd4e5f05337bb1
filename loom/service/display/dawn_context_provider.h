#ifndef LOOM_SERVICE_DISPLAY_DAWN_CONTEXT_PROVIDER_H_
#define LOOM_SERVICE_DISPLAY_DAWN_CONTEXT_PROVIDER_H_

#include "platform/dawn/webgpu.h"
#include "platform/skia/gr_direct_context.h"

namespace loom {

// The Dawn context a display draws with: the device and the Skia context over it. Made by the
// GPU service; lives on its GPU thread.
class DawnContextProvider {
 public:
  virtual WGPUDevice GetDevice() = 0;
  virtual GrDirectContext* GetGrContext() = 0;

 protected:
  virtual ~DawnContextProvider() = default;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_DAWN_CONTEXT_PROVIDER_H_
