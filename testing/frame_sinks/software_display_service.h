#ifndef TESTING_FRAME_SINKS_SOFTWARE_DISPLAY_SERVICE_H_
#define TESTING_FRAME_SINKS_SOFTWARE_DISPLAY_SERVICE_H_

#include <utility>
#include <vector>

#include "loom/service/display_embedder/output_surface_provider_impl.h"
#include "loom/service/display_embedder/server_shared_bitmap_manager.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

// The service of a process without a GPU: root sinks draw in software into memory. Lives on the
// compositor's sequence.
struct SoftwareDisplayService {
  ServerSharedBitmapManager bitmaps;
  OutputSurfaceProviderImpl output_surface_provider{/*plain_device=*/true};
  FrameSinkManagerImpl manager{
      FrameSinkManagerImpl::InitParams(&bitmaps, &output_surface_provider)};
};

// A browser's root frame of `size` that shows each surface in its cell.
CompositorFrame MakeEmbeddingFrame(const gfx::Size& size,
                                   const std::vector<std::pair<SurfaceId, gfx::Rect>>& cells);

}  // namespace loom

#endif  // TESTING_FRAME_SINKS_SOFTWARE_DISPLAY_SERVICE_H_
