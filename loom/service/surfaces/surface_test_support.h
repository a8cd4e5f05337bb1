#ifndef LOOM_SERVICE_SURFACES_SURFACE_TEST_SUPPORT_H_
#define LOOM_SERVICE_SURFACES_SURFACE_TEST_SUPPORT_H_

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/frame/frame_deadline.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "testing/frame/compositor_frame_builder.h"
#include "testing/surfaces/fake_surface_client.h"

namespace loom::test {

inline constexpr FrameSinkId kSinkA(1, 1);
inline constexpr FrameSinkId kSinkB(2, 1);
inline constexpr FrameSinkId kSinkC(3, 1);

// Surfaces and frames on a mock clock, with a fake client for each of three frame sinks.
class SurfaceTestBase : public testing::Test {
 protected:
  static constexpr gfx::Size kSize{100, 80};

  SurfaceTestBase() { manager_.SetTickClockForTesting(task_environment_.GetMockTickClock()); }

  // A frame that fits a surface of kSize at scale 1 and waits at most the default deadline.
  CompositorFrame MakeFrame(std::vector<SurfaceId> dependencies = {},
                            std::vector<SurfaceRange> referenced_surfaces = {}) {
    return CompositorFrameBuilder(kSize)
        .SetFrameToken(next_frame_token_++)
        .SetActivationDependencies(std::move(dependencies))
        .SetReferencedSurfaces(std::move(referenced_surfaces))
        .SetDeadline(
            FrameDeadline(task_environment_.NowTicks(), 0, BeginFrameArgs::DefaultInterval(), true))
        .Build();
  }

  SurfaceId MakeId(const FrameSinkId& sink, uint32_t parent, uint32_t child,
                   const base::UnguessableToken& token) const {
    return SurfaceId(sink, LocalSurfaceId(parent, child, token));
  }

  // A copy request that logs `tag` in `answered_copy_requests_` when it is answered, which
  // a request dropped unserved is, with an empty result.
  std::unique_ptr<CopyOutputRequest> MakeCopyRequest(int tag) {
    return std::make_unique<CopyOutputRequest>(
        CopyOutputRequest::ResultFormat::RGBA, CopyOutputRequest::ResultDestination::kSystemMemory,
        base::BindOnce([](std::vector<int>* answered, int tag,
                          std::unique_ptr<CopyOutputResult>) { answered->push_back(tag); },
                       &answered_copy_requests_, tag));
  }

  Surface* CreateSurface(FakeSurfaceClient& client, const SurfaceId& id) {
    return manager_.CreateSurface(client.GetWeakPtr(), SurfaceInfo(id, 1.f, kSize)).surface;
  }

  // Counts in `rejections_` the frames refused.
  Surface::QueueFrameResult Queue(Surface* surface, CompositorFrame frame) {
    return surface->QueueFrame(
        std::move(frame), next_frame_index_++,
        base::ScopedClosureRunner(base::BindOnce([](int* count) { ++*count; }, &rejections_)));
  }

  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  // Declared before the manager, whose surfaces answer their requests when they go.
  std::vector<int> answered_copy_requests_;
  FakeSurfaceClient client_a_;
  FakeSurfaceClient client_b_;
  FakeSurfaceClient client_c_;
  SurfaceManager manager_{nullptr, kDefaultActivationDeadlineInFrames,
                          task_environment_.GetMainThreadTaskRunner()};
  int rejections_ = 0;
  uint64_t next_frame_index_ = 2;
  uint32_t next_frame_token_ = 1;
};

}  // namespace loom::test

#endif  // LOOM_SERVICE_SURFACES_SURFACE_TEST_SUPPORT_H_
