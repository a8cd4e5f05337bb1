// The Skia output's 1920x1080 frame of four 960x540 images a client lent in Display-P3, drawn
// whole each frame into an sRGB output by the Skia renderer on a real Skia output surface, beside
// the same frame of the same pixels lent in sRGB. Each figure runs until the GPU thread has run
// the frame. `BM_DisplayP3PageBesideSRGB` times frames after the first, with the converted copies
// the output keeps (argument 1) or converting every draw (argument 0, what the output did
// before it kept copies); `BM_DisplayP3FirstFrameBesideSRGB` times the first frame of images
// just lent, which converts them. The two frames are drawn in turns within each round, so that
// both see the same load, and each one's process CPU time a round and their ratio are reported.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bench/beside_floor.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/gl/init/gl_factory.h"
#include "platform/skia/sk_bitmap.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display_embedder/skia_display_rig.h"

namespace loom {
namespace {

constexpr gfx::Size kFrameSize(1920, 1080);
constexpr gfx::Size kImageSize(960, 540);
const gfx::ColorSpace kDisplayP3(gfx::ColorSpace::PrimaryID::kSMPTEST432_1,
                                 gfx::ColorSpace::TransferID::kSRGB);

// An opaque photo-like image that differs in every texel.
SkBitmap ImagePixels(int index) {
  SkBitmap bitmap;
  if (!bitmap.tryAllocN32Pixels(kImageSize.width(), kImageSize.height())) return bitmap;
  for (int y = 0; y < kImageSize.height(); ++y) {
    for (int x = 0; x < kImageSize.width(); ++x) {
      *bitmap.getAddr32(x, y) =
          SkColorSetRGB((x + 60 * index) & 0xFF, (y * 3) & 0xFF, (x + y + 40 * index) & 0xFF);
    }
  }
  return bitmap;
}

using Page = std::array<ResourceId, 4>;

Page LendPage(SkiaDisplayRig& rig, const std::vector<SkBitmap>& pixels,
              const gfx::ColorSpace& color_space) {
  Page page;
  for (size_t i = 0; i < page.size(); ++i) page[i] = rig.LendPixels(pixels[i], color_space);
  return page;
}

// The four images in the frame's quarters, one texel a pixel, the whole frame damaged.
AggregatedRenderPassList PageFrame(const Page& page) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root =
      AddRenderPass(&passes, 1, gfx::Rect(kFrameSize), gfx::Rect(kFrameSize));
  root->has_transparent_background = false;
  const float opaque[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < page.size(); ++i) {
    const gfx::Rect rect(gfx::Point(static_cast<int>(i % 2) * kImageSize.width(),
                                    static_cast<int>(i / 2) * kImageSize.height()),
                         kImageSize);
    SharedQuadState* state = root->CreateAndAppendSharedQuadState();
    state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt,
                  /*are_contents_opaque=*/true, 1.0f, SkBlendMode::kSrcOver, 0);
    root->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
        state, rect, rect, /*needs_blending=*/false, page[i], /*premultiplied_alpha=*/true,
        gfx::PointF(0, 0), gfx::PointF(1, 1), SK_ColorTRANSPARENT, opaque, /*y_flipped=*/false,
        /*nearest_neighbor=*/false, /*secure_output_only=*/false, gfx::ProtectedVideoType::kClear);
  }
  return passes;
}

class Scene {
 public:
  Scene() {
    for (int i = 0; i < 4; ++i) pixels_.push_back(ImagePixels(i));
  }

  bool made() const { return rig_.made(); }
  SkiaDisplayRig& rig() { return rig_; }
  const std::vector<SkBitmap>& pixels() const { return pixels_; }

  // Draws the frame of `page` and waits for the GPU thread to have run it.
  void Draw(const Page& page) {
    AggregatedRenderPassList passes = PageFrame(page);
    rig_.DrawAndSwap(&passes, kFrameSize);
    if (!rig_.WaitForGpuThread()) failed_ = true;
  }
  bool failed() const { return failed_; }

 private:
  base::test::TaskEnvironment task_environment_;
  SkiaDisplayRig rig_;
  std::vector<SkBitmap> pixels_;
  bool failed_ = false;
};

void BM_DisplayP3PageBesideSRGB(benchmark::State& state) {
  if (!gl::init::CreateOffscreenGLSurface(gfx::Size())) return state.SkipWithError("no EGL");
  Scene scene;
  if (!scene.made()) return state.SkipWithError("no Skia output");
  scene.rig().output()->SetKeepsConvertedCopiesForTesting(state.range(0) != 0);
  const Page p3 = LendPage(scene.rig(), scene.pixels(), kDisplayP3);
  const Page srgb = LendPage(scene.rig(), scene.pixels(), gfx::ColorSpace::CreateSRGB());
  scene.Draw(p3);
  scene.Draw(srgb);
  bench::RunBesideFloor(
      state, "display_p3", [] {}, [&] { scene.Draw(p3); }, [&] { scene.Draw(srgb); });
  if (scene.failed()) state.SkipWithError("the GPU thread did not run a frame in time");
}
BENCHMARK(BM_DisplayP3PageBesideSRGB)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_DisplayP3FirstFrameBesideSRGB(benchmark::State& state) {
  if (!gl::init::CreateOffscreenGLSurface(gfx::Size())) return state.SkipWithError("no EGL");
  Scene scene;
  if (!scene.made()) return state.SkipWithError("no Skia output");
  double seconds[2] = {0, 0};
  bool p3_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool p3 = (turn == 0) == p3_first;
      state.PauseTiming();
      const Page page =
          LendPage(scene.rig(), scene.pixels(), p3 ? kDisplayP3 : gfx::ColorSpace::CreateSRGB());
      state.ResumeTiming();
      const double start = bench::ProcessCPUSeconds();
      scene.Draw(page);
      seconds[p3 ? 0 : 1] += bench::ProcessCPUSeconds() - start;
      state.PauseTiming();
      scene.rig().ReturnAll();
      state.ResumeTiming();
    }
    p3_first = !p3_first;
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["display_p3_ms"] = seconds[0] * 1e3 / rounds;
  state.counters["srgb_ms"] = seconds[1] * 1e3 / rounds;
  state.counters["ratio"] = seconds[1] > 0 ? seconds[0] / seconds[1] : 0;
  if (scene.failed()) state.SkipWithError("the GPU thread did not run a frame in time");
}
BENCHMARK(BM_DisplayP3FirstFrameBesideSRGB)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loom
