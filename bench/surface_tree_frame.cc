/*
 * Builds single-pass frames, with the children's surface quads ahead of the surface's own, and
 * creates the surfaces such frames are for. The two functions share no state: a caller can create
 * the tree, pass the ids it gets back as children, and queue the frames itself. Within a frame one
 * running quad count decides how many own quads remain, where each lies and which kind it is.
 */
#include "bench/surface_tree_frame.h"

#include <utility>

#include "loom/service/surfaces/surface_manager.h"
#include "platform/frame/begin_frame/begin_frame_ack.h"
#include "platform/frame/ids/surface_info.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/surface_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"

namespace bench {

using namespace loom;

CompositorFrame MakeSurfaceTreeFrame(const gfx::Size& size,
                                     const std::vector<EmbeddedChild>& children,
                                     const QuadLayout& layout) {
  CompositorFrame frame;
  frame.metadata.device_scale_factor = 1.f;
  frame.metadata.begin_frame_ack = BeginFrameAck::CreateManualAckWithDamage();
  for (int r = 1; r <= kResourcesPerSurface; ++r) {
    TransferableResource resource;
    resource.id = ResourceId::FromUnsafeValue(r);
    resource.size = gfx::Size(64, 64);
    resource.mailbox_holder.mailbox = gpu::Mailbox::GenerateForSharedImage();
    frame.resource_list.push_back(resource);
  }
  auto pass = CompositorRenderPass::Create(kStatesPerSurface + kSurfaces, kQuadsPerSurface);
  pass->SetNew(CompositorRenderPassId::FromUnsafeValue(1), gfx::Rect(size), gfx::Rect(size),
               gfx::Transform());
  int quads = 0;
  // Each child needs a state of its own because its placement is the state's transform. Children
  // come first and so lie in front of the surface's own quads.
  for (const EmbeddedChild& child : children) {
    SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
    state->SetAll(child.placement, gfx::Rect(kChildSize), gfx::Rect(kChildSize),
                  gfx::MaskFilterInfo(), std::nullopt, true, 1.f, SkBlendMode::kSrcOver, 0);
    auto* quad = pass->CreateAndAppendDrawQuad<SurfaceDrawQuad>();
    quad->SetNew(state, gfx::Rect(kChildSize), gfx::Rect(kChildSize), SurfaceRange(child.id),
                 SK_ColorWHITE, false);
    quad->allow_merge = child.allow_merge;
    frame.metadata.referenced_surfaces.push_back(SurfaceRange(child.id));
    ++quads;
  }
  static constexpr float kOpacity[4] = {1, 1, 1, 1};
  // Rounds down, and the last state takes the remainder. With 3 children, 197 / 10 gives 19: nine
  // states hold 171 quads and the last one 26, which with the 3 makes 200.
  const int per_state = (kQuadsPerSurface - quads) / kStatesPerSurface;
  for (int s = 0; s < kStatesPerSurface; ++s) {
    SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
    state->SetAll(
        gfx::Transform::MakeTranslation(s * layout.state_step.x(), s * layout.state_step.y()),
        gfx::Rect(size), gfx::Rect(size), gfx::MaskFilterInfo(), std::nullopt, true, 1.f,
        SkBlendMode::kSrcOver, 0);
    const int count = s + 1 == kStatesPerSurface ? kQuadsPerSurface - quads : per_state;
    for (int q = 0; q < count; ++q, ++quads) {
      // Positions repeat after 100 quads: quad 23 lies at (60, 40) and so does quad 123, set apart
      // by their states' translations.
      const gfx::Rect rect((quads % 10) * 20, (quads / 10 % 10) * 20, layout.quad_side,
                           layout.quad_side);
      if (quads % 2 == 0) {
        // Even quads take the resources in turn, within the ids 1 to 50 made above: quad 98 uses
        // id 50 and quad 100 starts again at 1.
        auto* quad = pass->CreateAndAppendDrawQuad<TextureDrawQuad>();
        quad->SetNew(state, rect, rect, false,
                     ResourceId::FromUnsafeValue(1 + quads / 2 % kResourcesPerSurface), false,
                     gfx::PointF(), gfx::PointF(1, 1), SK_ColorTRANSPARENT, kOpacity, false, false,
                     false, gfx::ProtectedVideoType::kClear);
      } else {
        auto* quad = pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>();
        quad->SetNew(state, rect, rect, SK_ColorGREEN, false);
      }
    }
  }
  frame.render_pass_list.push_back(std::move(pass));
  return frame;
}

void CreateSurfaceTree(SurfaceManager& manager, base::WeakPtr<SurfaceClient> client,
                       std::vector<SurfaceId>* ids, std::vector<Surface*>* surfaces) {
  // Both vectors grow in step, so if they start out empty, ids[i] names surfaces[i] and index 0 is
  // the root.
  for (int i = 0; i < kSurfaces; ++i) {
    const SurfaceId id(FrameSinkId(i + 1, 1),
                       LocalSurfaceId(1, 1, base::UnguessableToken::Create()));
    ids->push_back(id);
    surfaces->push_back(
        manager.CreateSurface(client, SurfaceInfo(id, 1.f, i == 0 ? kRootSize : kChildSize))
            .surface);
  }
}

}  // namespace bench
