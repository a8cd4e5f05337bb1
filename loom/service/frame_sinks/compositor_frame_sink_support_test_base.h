/*
 * Gives frame-sink tests a ready sink and the helpers to drive it. A test builds a frame with
 * MakeFrame() or MakePendingFrame(), passes it to Submit() under an id from Id(), and then
 * inspects the surface, the manager or the fake client. Sink, surface manager and frame deadlines
 * share one mock clock, so deadlines pass only when a test moves time. The begin-frame source is
 * not connected here: a test that needs ticks to reach the sink has to set it first.
 */
#ifndef LOOM_SERVICE_FRAME_SINKS_COMPOSITOR_FRAME_SINK_SUPPORT_TEST_BASE_H_
#define LOOM_SERVICE_FRAME_SINKS_COMPOSITOR_FRAME_SINK_SUPPORT_TEST_BASE_H_

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/frame/frame_deadline.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "testing/begin_frame/manual_begin_frame_source.h"
#include "testing/display/fake_shared_bitmap_manager.h"
#include "testing/frame/compositor_frame_builder.h"
#include "testing/frame_sinks/fake_compositor_frame_sink_client.h"

namespace loom::test {

inline constexpr FrameSinkId kSinkId(1, 1);
inline constexpr FrameSinkId kOtherSinkId(2, 1);

// One non-root frame sink of a real frame-sink manager on mock time, with a fake client and a
// hand-ticked begin-frame source.
class CompositorFrameSinkSupportTest : public testing::Test {
 protected:
  static constexpr gfx::Size kSize{100, 80};

  CompositorFrameSinkSupportTest() {
    surface_manager_.SetTickClockForTesting(task_environment_.GetMockTickClock());
    support_ = MakeSupport(kSinkId, /*is_root=*/false, &client_);
  }

  // The sink gets plain pointers to `client` and the manager, so both must outlive what is
  // returned. Ids must not be shared by two live sinks, which is why tests reset `support_` before
  // reusing kSinkId.
  std::unique_ptr<CompositorFrameSinkSupport> MakeSupport(const FrameSinkId& id, bool is_root,
                                                          wire::CompositorFrameSinkClient* client) {
    auto support = std::make_unique<CompositorFrameSinkSupport>(client, &manager_, id, is_root);
    support->SetTickClockForTesting(task_environment_.GetMockTickClock());
    return support;
  }

  // A frame that fits a surface of kSize and activates at once, lending `resource_ids`.
  CompositorFrame MakeFrame(std::vector<uint32_t> resource_ids = {}) {
    std::vector<TransferableResource> resources;
    for (uint32_t id : resource_ids) {
      TransferableResource resource;
      resource.id = ResourceId::FromUnsafeValue(id);
      resources.push_back(resource);
    }
    // The token rises with each frame made, so frames of one test can be told apart by it. The
    // deadline counts from the present mock time, so a frame should be submitted before the clock
    // is moved on.
    return CompositorFrameBuilder(kSize)
        .SetFrameToken(next_frame_token_++)
        .SetDeadline(FrameDeadline(task_environment_.NowTicks(), kDefaultActivationDeadlineInFrames,
                                   BeginFrameArgs::DefaultInterval(), false))
        .SetResources(std::move(resources))
        .Build();
  }

  // A frame that stays pending, and so unacknowledged, until its deadline passes.
  CompositorFrame MakePendingFrame(std::vector<uint32_t> resource_ids = {}) {
    CompositorFrame frame = MakeFrame(std::move(resource_ids));
    // The fresh token belongs to no surface that a test could submit, so the dependency cannot be
    // met by accident.
    frame.metadata.activation_dependencies.push_back(
        SurfaceId(kOtherSinkId, LocalSurfaceId(1, 1, base::UnguessableToken::Create())));
    return frame;
  }

  // Ids made here share one token, so the sink compares their numbers; a test that wants an
  // unrelated id has to create its own token.
  LocalSurfaceId Id(uint32_t parent, uint32_t child) const {
    return LocalSurfaceId(parent, child, token_);
  }

  SubmitResult Submit(const LocalSurfaceId& id, CompositorFrame frame,
                      CompositorFrameSinkSupport::SubmitCompositorFrameSyncCallback callback = {}) {
    return support_->MaybeSubmitCompositorFrame(id, std::move(frame), std::nullopt, 0,
                                                std::move(callback));
  }

  // Advances mock time by `delay` and ticks the source at the new time.
  BeginFrameArgs TickAfter(base::TimeDelta delay = BeginFrameArgs::DefaultInterval()) {
    task_environment_.AdvanceClock(delay);
    return source_.Tick(task_environment_.NowTicks());
  }

  // Gives null when the id has no surface, which tests use to show that a frame was dropped.
  Surface* SurfaceFor(const LocalSurfaceId& id) const {
    return surface_manager_.GetSurfaceForId(SurfaceId(kSinkId, id));
  }

  static std::vector<uint32_t> Ids(const std::vector<ReturnedResource>& resources) {
    std::vector<uint32_t> ids;
    for (const ReturnedResource& resource : resources) ids.push_back(resource.id.GetUnsafeValue());
    return ids;
  }

  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  FakeSharedBitmapManager bitmaps_;
  FrameSinkManagerImpl manager_{FrameSinkManagerImpl::InitParams(&bitmaps_)};
  // Initialised from `manager_`, so it must stay declared after it.
  SurfaceManager& surface_manager_ = *manager_.surface_manager();
  FakeCompositorFrameSinkClient client_;
  ManualBeginFrameSource source_;
  const base::UnguessableToken token_ = base::UnguessableToken::Create();
  uint32_t next_frame_token_ = 1;
  // Declared last so that it is destroyed first, while the manager it unregisters from and its
  // client still exist.
  std::unique_ptr<CompositorFrameSinkSupport> support_;
};

}  // namespace loom::test

#endif  // LOOM_SERVICE_FRAME_SINKS_COMPOSITOR_FRAME_SINK_SUPPORT_TEST_BASE_H_
