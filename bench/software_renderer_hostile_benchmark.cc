/*
 * Builds the same small frame again and again, adds one chosen kind of expensive content to it,
 * and times the software renderer on the whole. The benchmark's argument picks the case;
 * HostileFrame makes the passes and the root afresh for each draw, AddHostile puts the case's
 * passes and quads between the well-behaved client's pass and the full-screen layers, and the rig
 * draws and swaps the result. The rig outlives the single frame, so whatever it keeps carries over
 * from one iteration to the next.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "platform/base/test/task_environment.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/settings/renderer_settings.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/software_renderer_rig.h"

// One full-HD display frame of a well-behaved client (an opaque and a translucent full-screen
// layer and a small pass of its own), alone and with each hostile client's frame beside it:
// filters, and quads in one 3-D sorting context.
// The figure to read is the time per display frame of each case against "none".
namespace loom {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// The ids must differ, as the quads in the root name the pass they show by its id.
constexpr uint64_t kGoodPass = 1;
constexpr uint64_t kHostilePass = 2;
constexpr uint64_t kRootPass = 3;

// The values serve as the benchmark's argument and show in its names, from hostile:0 for kNone to
// hostile:7, so reordering them renames the results.
enum class Hostile {
  kNone,
  kBlurWithHugeDropShadow,
  kBackdropBlur,
  kTwoThousandQuadsOfABlurredPass,
  // The same quads over the pass unfiltered: what drawing them costs without any filter.
  kTwoThousandQuadsOfAPlainPass,
  // 10 x 10 quads in one 3-D sorting context, on parallel planes one unit apart.
  kFifteenThousandParallelPlanes,
  kFortyThousandParallelPlanes,
  // 100 x 100 quads in one 3-D sorting context, each turned another way about its middle.
  kFourHundredIntersectingPlanes,
};

// Calls apply to a point last to first: the quad is tilted, pushed back by i, then moved into
// place. All share one tilt, so no two cross, and without perspective the depth doesn't shift
// them: they pile up on the same few pixels at (900, 500).
gfx::Transform ParallelPlane(int i) {
  gfx::Transform transform;
  transform.Translate(900, 500);
  transform.Translate3d(0, 0, static_cast<float>(i));
  transform.RotateAboutYAxis(10);
  return transform;
}

// The last call moves the middle of a 100 x 100 quad to the origin, so that both turns are about
// it. For i = 10 the depth is 3, the Y turn 370 % 180 = 10 degrees and the X turn 530 % 60 - 30 =
// 20. The angles repeat after 180 quads, but at another depth (0 for i = 0, 5 for i = 180), so
// none of the 400 coincide.
gfx::Transform IntersectingPlane(int i) {
  gfx::Transform transform;
  transform.Translate(900, 500);
  transform.Translate3d(50, 50, static_cast<float>(i % 7));
  transform.RotateAboutYAxis(i * 37 % 180);
  transform.RotateAboutXAxis(i * 53 % 60 - 30);
  transform.Translate(-50, -50);
  return transform;
}

void AddPlanes(AggregatedRenderPass* root, int count, const gfx::Rect& rect,
               gfx::Transform (*place)(int)) {
  for (int i = 0; i < count; ++i) {
    AddSolidQuad(root, rect, {.transform = place(i), .sorting_context_id = 1}, SK_ColorRED);
  }
}

// The quad's 100 x 100 is the size AddPass gives its passes, so the pass is shown whole.
AggregatedRenderPassDrawQuad* ShowPass(AggregatedRenderPass* root, uint64_t pass_id,
                                       const gfx::Point& at) {
  gfx::Transform transform;
  transform.Translate(at.x(), at.y());
  AggregatedRenderPassDrawQuad* quad =
      AddRenderPassQuad(root, gfx::Rect(100, 100), pass_id, {.transform = transform});
  quad->filters_scale = gfx::Vector2dF(1, 1);
  return quad;
}

// The quad leaves a 10 pixel border of the pass unpainted, hence the transparent background.
AggregatedRenderPass* AddPass(AggregatedRenderPassList* passes, uint64_t id, SkColor color) {
  AggregatedRenderPass* pass = AddRenderPass(passes, id, gfx::Rect(100, 100), gfx::Rect(100, 100));
  AddSolidQuad(pass, gfx::Rect(10, 10, 80, 80), {}, color);
  pass->has_transparent_background = true;
  return pass;
}

// The hostile client's passes, and its quads in the root.
void AddHostile(Hostile hostile, AggregatedRenderPassList* passes, AggregatedRenderPass* root) {
  // The plane cases return here, before a pass is made that no quad would show.
  switch (hostile) {
    case Hostile::kNone:
      return;
    case Hostile::kFifteenThousandParallelPlanes:
      return AddPlanes(root, 15000, gfx::Rect(10, 10), ParallelPlane);
    case Hostile::kFortyThousandParallelPlanes:
      return AddPlanes(root, 40000, gfx::Rect(10, 10), ParallelPlane);
    case Hostile::kFourHundredIntersectingPlanes:
      return AddPlanes(root, 400, gfx::Rect(100, 100), IntersectingPlane);
    default:
      break;
  }
  AggregatedRenderPass* pass = AddPass(passes, kHostilePass, SK_ColorRED);
  // Without a default, the compiler can warn when a new enumerator is not handled.
  switch (hostile) {
    case Hostile::kNone:
    case Hostile::kFifteenThousandParallelPlanes:
    case Hostile::kFortyThousandParallelPlanes:
    case Hostile::kFourHundredIntersectingPlanes:
      return;
    case Hostile::kBlurWithHugeDropShadow:
      pass->filters.Append(cc::FilterOperation::CreateBlurFilter(1e9f));
      pass->filters.Append(
          cc::FilterOperation::CreateDropShadowFilter(gfx::Point(3000, 3000), 1e9f, SK_ColorBLACK));
      ShowPass(root, kHostilePass, gfx::Point(900, 500));
      return;
    case Hostile::kBackdropBlur:
      pass->backdrop_filters.Append(cc::FilterOperation::CreateBlurFilter(1e9f));
      ShowPass(root, kHostilePass, gfx::Point(900, 500));
      return;
    case Hostile::kTwoThousandQuadsOfABlurredPass:
    case Hostile::kTwoThousandQuadsOfAPlainPass:
      if (hostile == Hostile::kTwoThousandQuadsOfABlurredPass) {
        pass->filters.Append(cc::FilterOperation::CreateBlurFilter(10.0f));
      }
      for (int i = 0; i < 2000; ++i) {
        // 40 columns by 50 rows, overlapping. The last, i = 1999, is at (1660, 884) and ends at
        // (1760, 984), still on the screen.
        ShowPass(root, kHostilePass, gfx::Point(100 + (i % 40) * 40, 100 + (i / 40) * 16));
      }
      return;
  }
}

RendererSettings NoBypassSettings() {
  RendererSettings settings;
  settings.disable_render_pass_bypassing = true;
  return settings;
}

class HostileFrame {
 public:
  HostileFrame() : rig_(NoBypassSettings()) {}

  void Draw(Hostile hostile) {
    const gfx::Rect screen(kWidth, kHeight);
    AggregatedRenderPassList passes;
    AddPass(&passes, kGoodPass, SK_ColorGREEN);
    // The root has a list of its own because AddHostile fills it while still adding to `passes`,
    // and it must come after the passes it shows.
    AggregatedRenderPassList root_list;
    AggregatedRenderPass* root = AddRenderPass(&root_list, kRootPass, screen, screen);
    // Quads run front to back, so the shown passes go in before the full-screen layers.
    ShowPass(root, kGoodPass, gfx::Point(200, 200));
    AddHostile(hostile, &passes, root);
    AddSolidQuad(root, screen, {}, SK_ColorBLUE);
    AddSolidQuad(root, screen, {}, SK_ColorWHITE);
    const_cast<SharedQuadState*>(root->quad_list.back()->shared_quad_state)->opacity = 0.5f;
    passes.push_back(std::move(root_list.back()));
    rig_.DrawAndSwap(&passes, screen.size());
  }

 private:
  // Declared before the rig, so that it is there first and destroyed last.
  base::test::TaskEnvironment task_environment_;
  SoftwareRendererRig rig_;
};

// Building the passes is timed too, so the 40,000 plane case includes making its quads.
void BM_DisplayFrameBesideHostileClient(benchmark::State& state) {
  const auto hostile = static_cast<Hostile>(state.range(0));
  HostileFrame frame;
  for (auto _ : state) frame.Draw(hostile);
}
BENCHMARK(BM_DisplayFrameBesideHostileClient)
    ->ArgName("hostile")
    ->Arg(static_cast<int>(Hostile::kNone))
    ->Arg(static_cast<int>(Hostile::kBlurWithHugeDropShadow))
    ->Arg(static_cast<int>(Hostile::kBackdropBlur))
    ->Arg(static_cast<int>(Hostile::kTwoThousandQuadsOfABlurredPass))
    ->Arg(static_cast<int>(Hostile::kTwoThousandQuadsOfAPlainPass))
    ->Arg(static_cast<int>(Hostile::kFifteenThousandParallelPlanes))
    ->Arg(static_cast<int>(Hostile::kFortyThousandParallelPlanes))
    ->Arg(static_cast<int>(Hostile::kFourHundredIntersectingPlanes))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace loom
