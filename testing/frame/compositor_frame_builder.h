#ifndef TESTING_FRAME_COMPOSITOR_FRAME_BUILDER_H_
#define TESTING_FRAME_COMPOSITOR_FRAME_BUILDER_H_

#include <cstdint>
#include <vector>

#include "platform/frame/begin_frame/begin_frame_ack.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/frame/frame_deadline.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/frame/ids/surface_range.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

// Builds the compositor frames of tests and benchmarks. A frame starts as one root render pass
// (id 1) that covers `size` with no transform, at scale 1, with frame token 1, acknowledging a
// manual begin frame with damage; it has no deadline, dependencies, references or resources
// until set.
class CompositorFrameBuilder {
 public:
  explicit CompositorFrameBuilder(const gfx::Size& size);

  CompositorFrameBuilder& SetFrameToken(uint32_t frame_token);
  CompositorFrameBuilder& SetBeginFrameAck(const BeginFrameAck& ack);
  CompositorFrameBuilder& SetDeadline(const FrameDeadline& deadline);
  CompositorFrameBuilder& SetActivationDependencies(std::vector<SurfaceId> dependencies);
  CompositorFrameBuilder& SetReferencedSurfaces(std::vector<SurfaceRange> surfaces);
  CompositorFrameBuilder& SetResources(std::vector<TransferableResource> resources);

  // Hands the frame over; the builder is spent.
  CompositorFrame Build();

 private:
  CompositorFrame frame_;
};

}  // namespace loom

#endif  // TESTING_FRAME_COMPOSITOR_FRAME_BUILDER_H_
