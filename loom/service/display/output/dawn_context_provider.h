#ifndef LOOM_SERVICE_DISPLAY_OUTPUT_DAWN_CONTEXT_PROVIDER_H_
#define LOOM_SERVICE_DISPLAY_OUTPUT_DAWN_CONTEXT_PROVIDER_H_

#include <memory>

#include "platform/base/callback.h"
#include "platform/dawn/webgpu.h"
#include "platform/skia/gr_direct_context.h"

namespace loom {

// The Dawn context a display draws with: the device and the Skia context over it. Made by the
// GPU service; lives on its GPU thread.
class DawnContextProvider {
 public:
  using GrContextSource = base::RepeatingCallback<GrDirectContext*()>;

  // A provider over a new device of the WebGPU layer; null when the layer makes none. Skia's
  // GPU half is simulated for every back end, so the Skia context is that of the display's
  // shared context state, which `gr_context_source` gives.
  static std::unique_ptr<DawnContextProvider> Create(GrContextSource gr_context_source);

  virtual ~DawnContextProvider() = default;

  virtual WGPUDevice GetDevice() = 0;
  virtual GrDirectContext* GetGrContext() = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_OUTPUT_DAWN_CONTEXT_PROVIDER_H_
