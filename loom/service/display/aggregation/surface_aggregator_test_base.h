/*
 * Builds client frames by hand, submits them to surfaces and aggregates the result, so that a test
 * can compare whole aggregated frames. A test makes an id, creates a surface for it, fills a
 * frame, then submits and aggregates. Within a frame the order of calls matters: first a pass,
 * then a quad state, then the quads, since each quad takes the newest state of its pass. Tokens
 * and frame indices are kept per frame sink, so surfaces of one sink share them.
 */
#ifndef LOOM_SERVICE_DISPLAY_AGGREGATION_SURFACE_AGGREGATOR_TEST_BASE_H_
#define LOOM_SERVICE_DISPLAY_AGGREGATION_SURFACE_AGGREGATOR_TEST_BASE_H_

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/aggregation/surface_aggregator.h"
#include "loom/service/display/resources/display_resource_provider_null.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/surface_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "testing/surfaces/fake_surface_client.h"
#include "testing/surfaces/recording_surface_manager_delegate.h"

namespace loom::test {

// Real surfaces under a real surface manager, a resource provider that draws nothing, and
// helpers that build client frames quad by quad.
class SurfaceAggregatorTestBase : public testing::Test {
 protected:
  static constexpr FrameSinkId kRootSink{1, 1};
  static constexpr FrameSinkId kChildSink{2, 1};
  static constexpr FrameSinkId kOtherSink{3, 1};

  // The aggregator takes the addresses of the manager and the provider, which are declared before
  // it and so already built. The manager reads the same mocked clock from which Aggregate takes
  // its frame time.
  explicit SurfaceAggregatorTestBase(bool needs_surface_damage_rect_list = false)
      : aggregator_(&manager_, &provider_, /*aggregate_only_damaged=*/false,
                    needs_surface_damage_rect_list) {
    manager_.SetTickClockForTesting(task_environment_.GetMockTickClock());
  }

  // One token is kept per sink, so equal arguments give the same id again, and MakeId(kChildSink,
  // 2) follows MakeId(kChildSink, 1) in one sequence. With a new token on each call the two ids
  // would be unrelated.
  SurfaceId MakeId(const FrameSinkId& sink, uint32_t parent = 1) {
    auto [it, inserted] = tokens_.try_emplace(sink, base::UnguessableToken());
    if (inserted) it->second = base::UnguessableToken::Create();
    return SurfaceId(sink, LocalSurfaceId(parent, 1, it->second));
  }

  Surface* CreateSurface(FakeSurfaceClient& client, const SurfaceId& id, const gfx::Size& size,
                         float device_scale_factor = 1.f) {
    return manager_.CreateSurface(client.GetWeakPtr(), SurfaceInfo(id, device_scale_factor, size))
        .surface;
  }

  // Starts with no passes and no resources. A frame that draws a texture must also list its
  // resource, or it is treated as invalid when it is aggregated.
  static CompositorFrame MakeFrame(float device_scale_factor = 1.f) {
    CompositorFrame frame;
    frame.metadata.device_scale_factor = device_scale_factor;
    frame.metadata.begin_frame_ack = BeginFrameAck::CreateManualAckWithDamage();
    return frame;
  }

  // Passes keep the order of the calls, so a pass must be added before the one that draws it, and
  // the frame's root pass goes last. The list holds passes by pointer, so the returned pointer
  // survives growth of the list and a move of the frame.
  static CompositorRenderPass* AddPass(CompositorFrame& frame, uint64_t id,
                                       const gfx::Rect& output_rect,
                                       const gfx::Rect& damage_rect) {
    auto pass = CompositorRenderPass::Create();
    pass->SetNew(CompositorRenderPassId::FromUnsafeValue(id), output_rect, damage_rect,
                 gfx::Transform());
    frame.render_pass_list.push_back(std::move(pass));
    return frame.render_pass_list.back().get();
  }

  // Quads added afterwards use this state until the next call, which is how one pass places its
  // quads at different offsets.
  static SharedQuadState* AddState(CompositorRenderPass* pass, const gfx::Rect& layer_rect,
                                   const gfx::Transform& transform = gfx::Transform()) {
    SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
    state->SetAll(transform, layer_rect, layer_rect, gfx::MaskFilterInfo(), std::nullopt,
                  /*are_contents_opaque=*/true, /*opacity=*/1.f, SkBlendMode::kSrcOver, 0);
    return state;
  }

  // Needs an earlier AddState on the same pass, as do the other quad helpers.
  static void AddSolidQuad(CompositorRenderPass* pass, const gfx::Rect& rect,
                           SkColor color = SK_ColorGREEN) {
    auto* quad = pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>();
    quad->SetNew(pass->shared_quad_state_list.back(), rect, rect, color, false);
  }

  // `resource_id` is the client's own number and is not checked against the frame's resource list
  // here, which lets a test build an invalid frame on purpose.
  static TextureDrawQuad* AddTextureQuad(CompositorRenderPass* pass, const gfx::Rect& rect,
                                         uint32_t resource_id) {
    static constexpr float kOpacity[4] = {1, 1, 1, 1};
    auto* quad = pass->CreateAndAppendDrawQuad<TextureDrawQuad>();
    quad->SetNew(pass->shared_quad_state_list.back(), rect, rect, false,
                 ResourceId::FromUnsafeValue(resource_id), false, gfx::PointF(),
                 gfx::PointF(1, 1), SK_ColorTRANSPARENT, kOpacity, false, false, false,
                 gfx::ProtectedVideoType::kClear);
    return quad;
  }

  static CompositorRenderPassDrawQuad* AddPassQuad(CompositorRenderPass* pass,
                                                   const gfx::Rect& rect, uint64_t drawn_id) {
    auto* quad = pass->CreateAndAppendDrawQuad<CompositorRenderPassDrawQuad>();
    quad->SetNew(pass->shared_quad_state_list.back(), rect, rect,
                 CompositorRenderPassId::FromUnsafeValue(drawn_id), ResourceId(), gfx::RectF(),
                 gfx::Size(), gfx::Vector2dF(), gfx::PointF(), gfx::RectF(rect), false, 1.f);
    return quad;
  }

  // The quad is returned so that the caller can still change it before submitting, for example its
  // `allow_merge`.
  static SurfaceDrawQuad* AddSurfaceQuad(CompositorRenderPass* pass, const gfx::Rect& rect,
                                         const SurfaceId& id) {
    auto* quad = pass->CreateAndAppendDrawQuad<SurfaceDrawQuad>();
    quad->SetNew(pass->shared_quad_state_list.back(), rect, rect, SurfaceRange(id), SK_ColorWHITE,
                 false);
    return quad;
  }

  static TransferableResource Resource(uint32_t id) {
    TransferableResource resource;
    resource.id = ResourceId::FromUnsafeValue(id);
    resource.mailbox_holder.mailbox = gpu::Mailbox::GenerateForSharedImage();
    return resource;
  }

  // Activates `frame` under its frame sink's next frame index, or, where the surface holds its
  // active frame, leaves it pending; `skip` leaves that many indices unused. Receiving the frame
  // cost `arrival_cost`.
  void Submit(Surface* surface, CompositorFrame frame, uint64_t skip = 0,
              int64_t arrival_cost = 0) {
    // The count starts at 2 for a new sink. Two plain submits take 2 and 3; a third with `skip` 1
    // takes 5 and leaves 4 unused.
    auto [it, inserted] = next_frame_index_.try_emplace(surface->surface_id().frame_sink_id(), 2);
    it->second += skip;
    // Read before the frame is queued, since queueing can change what the surface holds.
    const Surface::QueueFrameResult expected = surface->is_active_frame_held()
                                                   ? Surface::QueueFrameResult::kAcceptedPending
                                                   : Surface::QueueFrameResult::kAcceptedActive;
    // A mismatch ends only this helper; the calling test runs on, marked as failed.
    ASSERT_EQ(surface->QueueFrame(std::move(frame), it->second++, base::ScopedClosureRunner(),
                                  arrival_cost),
              expected);
  }

  AggregatedFrame Aggregate(const SurfaceId& root_id,
                            gfx::OverlayTransform transform = gfx::OVERLAY_TRANSFORM_NONE) {
    return aggregator_.Aggregate(root_id, task_environment_.NowTicks(), transform, gfx::Rect(),
                                 /*display_trace_id=*/7);
  }

  // Members are built from top to bottom and destroyed in reverse. The clock and task runner must
  // therefore precede the manager, and the aggregator must follow the manager and the provider it
  // points to.
  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  RecordingSurfaceManagerDelegate delegate_;
  FakeSurfaceClient root_client_;
  FakeSurfaceClient child_client_;
  FakeSurfaceClient other_client_;
  SurfaceManager manager_{&delegate_, kDefaultActivationDeadlineInFrames,
                          task_environment_.GetMainThreadTaskRunner()};
  DisplayResourceProviderNull provider_;
  SurfaceAggregator aggregator_;
  base::flat_map<FrameSinkId, base::UnguessableToken> tokens_;
  base::flat_map<FrameSinkId, uint64_t> next_frame_index_;
};

}  // namespace loom::test

#endif  // LOOM_SERVICE_DISPLAY_AGGREGATION_SURFACE_AGGREGATOR_TEST_BASE_H_
