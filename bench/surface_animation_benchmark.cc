// Cost of building one interpolated frame of a shared-element transition: a 1280 x 720 root
// with 10 shared elements, each live and blended with its saved picture, from a third of the way
// through the transition on, each frame a little later than the one before. The figure is the
// time per frame: the animations ticked to the frame's time, then InterpolateFrame, which also
// retargets each element's curves toward its live pass.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "loom/service/display_embedder/server_shared_bitmap_manager.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "loom/service/transitions/surface_animation_manager.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/copy_output/copy_output_sk_bitmap_result.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/skia/sk_image_info.h"
#include "testing/frame/compositor_frame_builder.h"
#include "testing/surfaces/null_surface_client.h"

namespace loom {
namespace {

using Directive = CompositorFrameTransitionDirective;

// Two identical frames drive the transition to its timed part. The first is queued and processed
// with a save directive, and the copy requests then taken from the surface are answered here with
// bitmaps, as no renderer runs; the second is queued and processed with an animate directive.
// Passes and elements are joined by id alone: MakeFrame and Elements both number element i as i +
// 1, so the two must change together. Time is the local value `now`, moved by hand and handed to
// the animation manager on each tick.
constexpr gfx::Size kSize(1280, 720);
constexpr int kElements = 10;
// Kept clear of the element passes, whose ids run from 1 to kElements; with 100 elements the last
// one would collide with the root.
constexpr uint64_t kRootId = 100;

SharedQuadState* AddState(CompositorRenderPass& pass, const gfx::Rect& rect,
                          const gfx::Transform& transform) {
  SharedQuadState* state = pass.CreateAndAppendSharedQuadState();
  state->SetAll(transform, rect, rect, gfx::MaskFilterInfo(), std::nullopt, false, 1.0f,
                SkBlendMode::kSrcOver, 0);
  return state;
}

// Each quad gets a state of its own, so an element pass ends up with four states and the root with
// fourteen: ten for the elements and four for its own quads.
void AddSolid(CompositorRenderPass& pass, const gfx::Rect& rect) {
  pass.CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(
      AddState(pass, rect, gfx::Transform()), rect, rect, SK_ColorBLUE, false);
}

// Ten 96 x 64 element passes of four quads each, laid out in a row and drawn by the root over
// its own four quads.
CompositorFrame MakeFrame(uint32_t frame_token) {
  CompositorFrame frame = CompositorFrameBuilder(kSize).SetFrameToken(frame_token).Build();
  frame.render_pass_list.clear();
  const gfx::Rect element_rect(0, 0, 96, 64);
  for (int i = 0; i < kElements; ++i) {
    // Element i starts at x = 20 + 120 * i, so the last one spans 1100 to 1196 and stays inside
    // the 1280-pixel root. The root's loop below repeats this transform for the quad that draws
    // the pass, and the two have to match.
    const gfx::Transform transform = gfx::Transform::MakeTranslation(20 + i * 120, 100);
    auto pass = CompositorRenderPass::Create();
    pass->SetNew(CompositorRenderPassId::FromUnsafeValue(i + 1), element_rect, element_rect,
                 transform);
    for (int q = 0; q < 4; ++q) AddSolid(*pass, gfx::Rect(q * 24, 0, 24, 64));
    frame.render_pass_list.push_back(std::move(pass));
  }
  // The root goes last in the list because a pass must stand before any pass that draws it.
  auto root = CompositorRenderPass::Create();
  root->SetNew(CompositorRenderPassId::FromUnsafeValue(kRootId), gfx::Rect(kSize),
               gfx::Rect(kSize), gfx::Transform());
  for (int i = 0; i < kElements; ++i) {
    const gfx::Transform transform = gfx::Transform::MakeTranslation(20 + i * 120, 100);
    root->CreateAndAppendDrawQuad<CompositorRenderPassDrawQuad>()->SetNew(
        AddState(*root, element_rect, transform), element_rect, element_rect,
        CompositorRenderPassId::FromUnsafeValue(i + 1), ResourceId(), gfx::RectF(), gfx::Size(),
        gfx::Vector2dF(), gfx::PointF(), gfx::RectF(element_rect), false, 1.0f);
  }
  // Quads are listed front to back, so these four 180-pixel bands, appended after the elements,
  // lie behind them; together they cover the full height of 720.
  for (int q = 0; q < 4; ++q) AddSolid(*root, gfx::Rect(0, q * 180, 1280, 180));
  frame.render_pass_list.push_back(std::move(root));
  return frame;
}

std::vector<Directive::SharedElement> Elements() {
  std::vector<Directive::SharedElement> elements(kElements);
  for (int i = 0; i < kElements; ++i) {
    elements[i].render_pass_id = CompositorRenderPassId::FromUnsafeValue(i + 1);
    elements[i].shared_element_resource_id = SharedElementResourceId(i + 1);
    elements[i].config = Directive::TransitionConfig(base::Milliseconds(1000), base::TimeDelta());
  }
  return elements;
}

void BM_InterpolateFrameTenElements(benchmark::State& state) {
  base::test::TaskEnvironment task_environment(base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  SurfaceManager surface_manager(nullptr, std::nullopt, nullptr);
  NullSurfaceClient client;
  Surface* surface = surface_manager.CreateSurface(
      client.GetWeakPtr(),
      SurfaceInfo(SurfaceId(FrameSinkId(1, 1), LocalSurfaceId(1, 1, base::UnguessableToken::Create())),
                  1.f, kSize)).surface;
  ServerSharedBitmapManager bitmaps;
  SurfaceAnimationManager animations(&bitmaps);
  base::TimeTicks now = task_environment.NowTicks();
  animations.UpdateFrameTime(now);

  const std::vector<Directive> save = {Directive(1, Directive::Type::kSave, false,
                                                 Directive::Effect::kFade,
                                                 Directive::TransitionConfig(), Elements())};
  // The frame goes in before the directives are processed, so that the save finds passes with the
  // elements' ids to copy.
  static_cast<void>(surface->QueueFrame(MakeFrame(1), 1, base::ScopedClosureRunner()));
  animations.ProcessTransitionDirectives(save, surface);
  Surface::CopyRequestsMap requests;
  surface->TakeCopyOutputRequests(&requests);
  for (auto& [pass_id, request] : requests) {
    SkBitmap bitmap;
    if (!bitmap.tryAllocPixels(SkImageInfo::MakeN32Premul(96, 64))) return;
    request->SendResult(std::make_unique<CopyOutputSkBitmapResult>(
        gfx::Rect(0, 0, 96, 64), std::move(bitmap), gfx::ColorSpace::CreateSRGB()));
  }
  // Runs whatever tasks the results have posted before the animate directive is processed.
  task_environment.RunUntilIdle();

  const std::vector<Directive> animate = {
      Directive(2, Directive::Type::kAnimate, false, Directive::Effect::kNone,
                Directive::TransitionConfig(), Elements())};
  static_cast<void>(surface->QueueFrame(MakeFrame(2), 2, base::ScopedClosureRunner()));
  animations.ProcessTransitionDirectives(animate, surface);
  // Puts the clock at 360 ms of the elements' 1000 ms, so the timed frames blend in-between
  // values.
  now += base::Milliseconds(360);
  animations.UpdateFrameTime(now);
  animations.NotifyFrameAdvanced();
  if (animations.state_for_testing() != SurfaceAnimationManager::State::kAnimating) {
    state.SkipWithError("the transition did not start");
    return;
  }

  // Small enough steps that no run reaches the transition's end.
  const base::TimeDelta step = base::Microseconds(5);
  for (auto _ : state) {
    now += step;
    animations.UpdateFrameTime(now);
    animations.NotifyFrameAdvanced();
    // From 360 ms there are 640 ms left of the 1000, or 128,000 steps of 5 microseconds; should a
    // run get past the end, it is reported as an error and not as a time. A range-based benchmark
    // loop does not stop by itself after SkipWithError, hence the break.
    if (animations.state_for_testing() != SurfaceAnimationManager::State::kAnimating) {
      state.SkipWithError("the transition ended");
      break;
    }
    animations.InterpolateFrame(surface);
    benchmark::DoNotOptimize(surface->GetActiveOrInterpolatedFrame().render_pass_list.size());
  }
  state.counters["passes"] =
      static_cast<double>(surface->GetActiveOrInterpolatedFrame().render_pass_list.size());
}
BENCHMARK(BM_InterpolateFrameTenElements)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace loom
