#ifndef PLATFORM_FRAME_CONTEXT_RASTER_CONTEXT_PROVIDER_H_
#define PLATFORM_FRAME_CONTEXT_RASTER_CONTEXT_PROVIDER_H_

#include "platform/base/memory/ref_counted.h"

namespace gpu::raster {
class RasterInterface;
}  // namespace gpu::raster

namespace loom {

// A GPU context reached through its raster command interface. Shared by scoped_refptr; the
// count is atomic so references may be held from any thread.
class RasterContextProvider : public base::RefCountedThreadSafe<RasterContextProvider> {
 public:
  RasterContextProvider(const RasterContextProvider&) = delete;
  RasterContextProvider& operator=(const RasterContextProvider&) = delete;

  // The context's command stream; owned by the provider.
  virtual gpu::raster::RasterInterface* RasterInterface() = 0;

 protected:
  friend class base::RefCountedThreadSafe<RasterContextProvider>;

  RasterContextProvider() = default;
  virtual ~RasterContextProvider() = default;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_CONTEXT_RASTER_CONTEXT_PROVIDER_H_
