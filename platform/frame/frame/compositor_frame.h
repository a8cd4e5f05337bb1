#ifndef PLATFORM_FRAME_FRAME_COMPOSITOR_FRAME_H_
#define PLATFORM_FRAME_FRAME_COMPOSITOR_FRAME_H_

#include <memory>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/frame/frame/compositor_frame_metadata.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/resources/transferable_resource.h"

namespace loom {

using CompositorRenderPassList = std::vector<std::unique_ptr<CompositorRenderPass>>;

// One submission of a client: its metadata, the resources its quads use and its render
// passes in drawing order, the root pass last.
class LOOM_PLATFORM_EXPORT CompositorFrame {
 public:
  CompositorFrame();
  CompositorFrame(CompositorFrame&& other);
  CompositorFrame& operator=(CompositorFrame&& other);
  ~CompositorFrame();

  // Whether any pass carries a copy request.
  bool HasCopyOutputRequests() const;

  CompositorFrameMetadata metadata;
  std::vector<TransferableResource> resource_list;
  CompositorRenderPassList render_pass_list;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_FRAME_COMPOSITOR_FRAME_H_
