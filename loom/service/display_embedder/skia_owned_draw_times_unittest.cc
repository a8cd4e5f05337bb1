// The Skia output replays each pass's recording on its GPU thread, after the renderer has timed
// the recording: the replay's time goes to the pass's owners, shared as their recording of it
// was, not to whoever recorded most of the frame.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "gtest/gtest.h"
#include "loom/service/display_embedder/skia_output_surface_impl.h"
#include "loom/service/display_embedder/skia_output_surface_impl_on_gpu.h"
#include "platform/base/test/task_environment.h"
#include "platform/gl/init/gl_factory.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display_embedder/skia_display_rig.h"

namespace loom {
namespace {

// Every replay takes exactly this long on the GPU thread.
constexpr int64_t kReplay = 1000;
int64_t ReplayClock() {
  static int64_t now = 0;
  return now += kReplay;
}
// The renderer's recording takes no time: a pass with several owners is shared evenly.
int64_t StoppedClock() { return 0; }

TEST(SkiaOwnedDrawTimesTest, AReplayIsChargedToThePassOwners) {
  if (!gl::init::CreateOffscreenGLSurface(gfx::Size())) GTEST_SKIP() << "no EGL";
  base::test::TaskEnvironment task_environment;
  SkiaDisplayRig skia;
  ASSERT_TRUE(skia.made());
  skia.renderer().SetDrawClock(&StoppedClock);
  skia.output()->impl_on_gpu_for_testing()->SetDrawClockForTesting(&ReplayClock);
  const gfx::Size display(32, 32);
  // Client 7's pass, and a root of the display's own with client 9's quads merged in.
  auto build = [&](AggregatedRenderPassList* passes, bool clients) {
    if (clients) {
      AggregatedRenderPass* own = AddRenderPass(passes, 1, gfx::Rect(8, 8), gfx::Rect(8, 8));
      own->client_id = 7;
      // Two quads: a pass of one may be drawn straight into its parent.
      AddSolidQuad(own, gfx::Rect(4, 8), {}, SK_ColorRED);
      AddSolidQuad(own, gfx::Rect(8, 8), {}, SK_ColorBLUE);
    }
    AggregatedRenderPass* root = AddRenderPass(passes, 2, gfx::Rect(display), gfx::Rect(display));
    if (clients) {
      root->NoteQuadOwner(9);
      AddSolidQuad(root, gfx::Rect(4, 4), {}, SK_ColorGREEN);
      root->NoteQuadOwner(7);
      AddRenderPassQuad(root, gfx::Rect(8, 8), 1);
      root->NoteQuadOwner(std::nullopt);
    }
    AddSolidQuad(root, gfx::Rect(display), {}, SK_ColorWHITE);
  };
  constexpr int kFrames = 3;
  std::map<std::optional<uint32_t>, int64_t> charged;
  // The last frame draws no client: it tells the replays of the one before.
  for (int frame = 0; frame <= kFrames; ++frame) {
    AggregatedRenderPassList passes;
    build(&passes, frame < kFrames);
    skia.DrawAndRead(&passes, display);
    for (const ClientDrawTime& time : skia.renderer().client_draw_times())
      charged[time.client] += time.nanoseconds;
  }
  // Client 7's pass alone, and its third of the root's replay, frame after frame.
  EXPECT_EQ(charged[7], kFrames * (kReplay + kReplay / 3));
  // The display its third, nothing of its clients' (its last replay is told a frame later).
  EXPECT_EQ(charged[std::nullopt], kFrames * (kReplay / 3));
  EXPECT_EQ(charged[9], kFrames * (kReplay / 3));
}

}  // namespace
}  // namespace loom
