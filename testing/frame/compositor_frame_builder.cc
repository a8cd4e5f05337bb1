/*
 * Fills in one CompositorFrame member step by step. The constructor makes a frame that can be
 * submitted as it is, each setter overwrites one field and returns the builder for chaining, and
 * Build moves the result out, as in CompositorFrameBuilder(size).SetFrameToken(5).Build().
 */
#include "testing/frame/compositor_frame_builder.h"

#include <utility>

#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/transform.h"

namespace loom {

CompositorFrameBuilder::CompositorFrameBuilder(const gfx::Size& size) {
  auto root_pass = CompositorRenderPass::Create();
  // The size is given as output and as damage, so the whole frame counts as changed, in keeping
  // with the acknowledgement below.
  root_pass->SetNew(CompositorRenderPassId::FromUnsafeValue(1), gfx::Rect(size), gfx::Rect(size),
                    gfx::Transform());
  frame_.render_pass_list.push_back(std::move(root_pass));
  frame_.metadata.device_scale_factor = 1.f;
  frame_.metadata.frame_token = 1;
  frame_.metadata.begin_frame_ack = BeginFrameAck::CreateManualAckWithDamage();
}

CompositorFrameBuilder& CompositorFrameBuilder::SetFrameToken(uint32_t frame_token) {
  frame_.metadata.frame_token = frame_token;
  return *this;
}

CompositorFrameBuilder& CompositorFrameBuilder::SetBeginFrameAck(const BeginFrameAck& ack) {
  frame_.metadata.begin_frame_ack = ack;
  return *this;
}

CompositorFrameBuilder& CompositorFrameBuilder::SetDeadline(const FrameDeadline& deadline) {
  frame_.metadata.deadline = deadline;
  return *this;
}

// Replaces the list rather than adding to it: after two calls only the second list remains.
CompositorFrameBuilder& CompositorFrameBuilder::SetActivationDependencies(
    std::vector<SurfaceId> dependencies) {
  frame_.metadata.activation_dependencies = std::move(dependencies);
  return *this;
}

CompositorFrameBuilder& CompositorFrameBuilder::SetReferencedSurfaces(
    std::vector<SurfaceRange> surfaces) {
  frame_.metadata.referenced_surfaces = std::move(surfaces);
  return *this;
}

CompositorFrameBuilder& CompositorFrameBuilder::SetResources(
    std::vector<TransferableResource> resources) {
  frame_.resource_list = std::move(resources);
  return *this;
}

// The frame owns its passes through unique pointers, so it is moved, not copied; a second call
// would not get the root pass again.
CompositorFrame CompositorFrameBuilder::Build() { return std::move(frame_); }

}  // namespace loom
