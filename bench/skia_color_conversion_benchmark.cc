// The Skia output's 1920x1080 frame of four 960x540 images a client lent in Display-P3, drawn
// whole each frame into an sRGB output by the Skia renderer on a real Skia output surface, beside
// the same frame of the same pixels lent in sRGB. Each figure runs until the GPU thread has run
// the frame. `BM_DisplayP3PageBesideSRGB` times frames after the first, with the converted copies
// the output keeps (argument 1) or converting every draw (argument 0, what the output did
// before it kept copies); `BM_DisplayP3FirstFrameBesideSRGB` times the first frame of images
// just lent, which converts them, with the same argument. The `BM_HalfScreenVideo` pair does the
// same for a frame whose left half is a 960x1080 BT.709 I420 video frame drawn texel for texel,
// beside the same frame with an sRGB image of that size in its place. The two frames are drawn
// in turns within each round, so that both see the same load, and each one's process CPU time a
// round and their ratio are reported.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/beside_floor.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/quads/yuv_video_draw_quad.h"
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

constexpr gfx::Size kVideoSize(960, 1080);
constexpr gfx::Size kChromaSize(480, 540);

struct Video {
  ResourceId y, u, v;
};

// A plane of `size` whose texels differ, their values in red.
SkBitmap PlanePixels(const gfx::Size& size, int seed) {
  SkBitmap bitmap;
  if (!bitmap.tryAllocN32Pixels(size.width(), size.height())) return bitmap;
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x)
      *bitmap.getAddr32(x, y) = SkColorSetRGB((x + 3 * y + 50 * seed) % 220 + 16, 0, 0);
  }
  return bitmap;
}

Video LendVideo(SkiaDisplayRig& rig, int seed) {
  return {rig.LendPixels(PlanePixels(kVideoSize, seed)),
          rig.LendPixels(PlanePixels(kChromaSize, seed + 1)),
          rig.LendPixels(PlanePixels(kChromaSize, seed + 2))};
}

// The video texel for texel in the left half, or the sRGB `image` there; grey on the right.
AggregatedRenderPassList VideoFrame(const Video* video, ResourceId image) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root =
      AddRenderPass(&passes, 1, gfx::Rect(kFrameSize), gfx::Rect(kFrameSize));
  root->has_transparent_background = false;
  const gfx::Rect rect(kVideoSize);
  SharedQuadState* state = root->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt,
                /*are_contents_opaque=*/true, 1.0f, SkBlendMode::kSrcOver, 0);
  if (video) {
    root->CreateAndAppendDrawQuad<YUVVideoDrawQuad>()->SetAll(
        state, rect, rect, /*needs_blending=*/false, gfx::RectF(rect),
        gfx::RectF(gfx::Rect(kChromaSize)), kVideoSize, kChromaSize, video->y, video->u, video->v,
        kInvalidResourceId, gfx::ColorSpace::CreateREC709(), 0.0f, 1.0f, 8,
        gfx::ProtectedVideoType::kClear, gfx::HDRMetadata());
  } else {
    const float opaque[4] = {1, 1, 1, 1};
    root->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
        state, rect, rect, /*needs_blending=*/false, image, /*premultiplied_alpha=*/true,
        gfx::PointF(0, 0), gfx::PointF(1, 1), SK_ColorTRANSPARENT, opaque, /*y_flipped=*/false,
        /*nearest_neighbor=*/false, /*secure_output_only=*/false, gfx::ProtectedVideoType::kClear);
  }
  const gfx::Rect right(kVideoSize.width(), 0, kFrameSize.width() - kVideoSize.width(),
                        kFrameSize.height());
  SharedQuadState* grey = root->CreateAndAppendSharedQuadState();
  grey->SetAll(gfx::Transform(), right, right, gfx::MaskFilterInfo(), std::nullopt, true, 1.0f,
               SkBlendMode::kSrcOver, 0);
  root->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(grey, right, right,
                                                              SkColorSetRGB(128, 128, 128), false);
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
    Draw(&passes);
  }
  void Draw(AggregatedRenderPassList* passes) {
    rig_.DrawAndSwap(passes, kFrameSize);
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

// Times the first frame of what `make_frame` lends for a turn (the measured one, or its sRGB
// twin), made and returned outside the time taken, the two in turns.
template <typename MakeFrame>
void RunFirstFramesBesideSRGB(benchmark::State& state, Scene& scene, const std::string& name,
                              MakeFrame make_frame) {
  scene.rig().output()->SetKeepsConvertedCopiesForTesting(state.range(0) != 0);
  double seconds[2] = {0, 0};
  bool measured_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool measured = (turn == 0) == measured_first;
      state.PauseTiming();
      AggregatedRenderPassList passes = make_frame(measured);
      state.ResumeTiming();
      const double start = bench::ProcessCPUSeconds();
      scene.Draw(&passes);
      seconds[measured ? 0 : 1] += bench::ProcessCPUSeconds() - start;
      state.PauseTiming();
      scene.rig().ReturnAll();
      state.ResumeTiming();
    }
    measured_first = !measured_first;
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters[name + "_ms"] = seconds[0] * 1e3 / rounds;
  state.counters["srgb_ms"] = seconds[1] * 1e3 / rounds;
  state.counters["ratio"] = seconds[1] > 0 ? seconds[0] / seconds[1] : 0;
  if (scene.failed()) state.SkipWithError("the GPU thread did not run a frame in time");
}

void BM_DisplayP3FirstFrameBesideSRGB(benchmark::State& state) {
  if (!gl::init::CreateOffscreenGLSurface(gfx::Size())) return state.SkipWithError("no EGL");
  Scene scene;
  if (!scene.made()) return state.SkipWithError("no Skia output");
  RunFirstFramesBesideSRGB(state, scene, "display_p3", [&](bool p3) {
    return PageFrame(
        LendPage(scene.rig(), scene.pixels(), p3 ? kDisplayP3 : gfx::ColorSpace::CreateSRGB()));
  });
}
BENCHMARK(BM_DisplayP3FirstFrameBesideSRGB)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void BM_HalfScreenVideoBesideSRGB(benchmark::State& state) {
  if (!gl::init::CreateOffscreenGLSurface(gfx::Size())) return state.SkipWithError("no EGL");
  Scene scene;
  if (!scene.made()) return state.SkipWithError("no Skia output");
  scene.rig().output()->SetKeepsConvertedCopiesForTesting(state.range(0) != 0);
  const Video video = LendVideo(scene.rig(), 1);
  const ResourceId image = scene.rig().LendPixels(PlanePixels(kVideoSize, 1));
  const auto draw = [&](const Video* shown) {
    AggregatedRenderPassList passes = VideoFrame(shown, image);
    scene.Draw(&passes);
  };
  draw(&video);
  draw(nullptr);
  bench::RunBesideFloor(
      state, "video", [] {}, [&] { draw(&video); }, [&] { draw(nullptr); });
  if (scene.failed()) state.SkipWithError("the GPU thread did not run a frame in time");
}
BENCHMARK(BM_HalfScreenVideoBesideSRGB)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_HalfScreenVideoFirstFrameBesideSRGB(benchmark::State& state) {
  if (!gl::init::CreateOffscreenGLSurface(gfx::Size())) return state.SkipWithError("no EGL");
  Scene scene;
  if (!scene.made()) return state.SkipWithError("no Skia output");
  int seed = 0;
  RunFirstFramesBesideSRGB(state, scene, "video", [&](bool video) {
    ++seed;
    if (video) {
      const Video frame = LendVideo(scene.rig(), seed);
      return VideoFrame(&frame, kInvalidResourceId);
    }
    return VideoFrame(nullptr, scene.rig().LendPixels(PlanePixels(kVideoSize, seed)));
  });
}
BENCHMARK(BM_HalfScreenVideoFirstFrameBesideSRGB)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loom
