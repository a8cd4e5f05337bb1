// Re-measures the weights of the cost models on this machine. Each weight is the marginal cost
// of a contrast between frames that differ only in what the weight charges for (N against 2N
// quads, a pass filtered against the same pass plain, ...), so fixed costs cancel. The model's
// figure is the same contrast priced by the model's own functions, so both sides count the same
// parts. Counters: `measured` and `model` per unit (ns of CPU time, the model's unit being about
// a nanosecond of it), `ratio` = measured / model. CPU time, not wall time: a unit then costs
// the same whatever number of CPUs the run has, where the wall time of a fill spread over the
// raster threads shrinks with them. The benchmark's own CPU time is the process's CPU burnt over
// all frames of the contrast, building included.
//
// Drawing (client_frame_cost): the software output, GL over the display's context, and Skia
// through the real Skia output surface on a GPU thread of its own, timed until that thread has
// run the frame, each priced by its own output's weights. A draw is timed by the process's CPU
// time, which holds every thread that does its work and no other (none runs meanwhile): the
// calling thread, the software and Skia outputs' raster threads, the Skia output's GPU thread
// and the GL rasteriser's threads; "chained_pass" is a pass of a chain
// as a hostile client sends it, and the "_page" rows the budget tests' pages (`measured` and
// `model` for all of each), the budget's yardstick. "converted_pixel" (a video quad against a
// texture quad as large) runs on the Skia output only, the one that converts video on the CPU:
// the software output draws video quads as unsupported, GL converts in its shaders. Receiving
// (FrameArrivalCost): validating, reading, submitting, activating and freeing a frame on one
// thread; per filter and per copy request are left out. The model has no per-byte weight:
// `measured_per_byte` and `model_per_byte` divide the same contrast by the message bytes it adds.
// Receiving runs on one thread and is timed by that thread's CPU time.

#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "bench/beside_floor.h"
#include "loom/public/wire/compositor_frame_sink.weft.h"
#include "loom/service/display/aggregation/client_frame_cost.h"
#include "loom/service/display/aggregation/client_frame_cost_weights.h"
#include "loom/service/display/gl/gl_renderer.h"
#include "loom/service/display_embedder/gl_output_surface_offscreen.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/frame_arrival_cost.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/unguessable_token.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/begin_frame/begin_frame_ack.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/quads/yuv_video_draw_quad.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gl/init/gl_factory.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "platform/weft/message_pipe_handle.h"
#include "platform/weft/remote.h"
#include "testing/display/gl_renderer_parts.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/software_renderer_rig.h"
#include "testing/display_embedder/display_gl_context.h"
#include "testing/display_embedder/skia_display_rig.h"
#include "testing/frame_sinks/submit_only_sink.h"

namespace loom {
namespace {

const gfx::Size kScreen(1920, 1080);
constexpr uint64_t kRootPass = 1;

// The nanoseconds of CPU time that `timed` burns on `clock`.
template <typename Timed>
double CPUNanoseconds(clockid_t clock, Timed timed) {
  const double start = bench::SecondsOn(clock);
  timed();
  return (bench::SecondsOn(clock) - start) * 1e9;
}

// ---- Drawing --------------------------------------------------------------------------------

using FrameBuilder = std::function<AggregatedRenderPassList()>;

// What a client lends the Skia output for the video contrast, once it is up: a video's three
// planes and an sRGB texture as large, which needs no conversion.
struct LentImages {
  ResourceId y, u, v, texture;
};
constexpr gfx::Size kVideoSize(1024, 512);

LentImages& Lent() {
  static LentImages lent;
  return lent;
}

// One contrast: the frames with their signs, and how many of the weight's units it adds.
struct DrawContrast {
  const char* weight;
  std::vector<std::pair<int, FrameBuilder>> frames;
  double units;
  bool skia_only = false;
};

AggregatedRenderPass* AddRoot(AggregatedRenderPassList* passes) {
  return AddRenderPass(passes, kRootPass, gfx::Rect(kScreen), gfx::Rect(kScreen));
}

AggregatedRenderPassDrawQuad* ShowPass(AggregatedRenderPass* root, uint64_t id,
                                       const gfx::Rect& rect) {
  AggregatedRenderPassDrawQuad* quad = AddRenderPassQuad(root, rect, id);
  quad->filters_scale = gfx::Vector2dF(1, 1);
  return quad;
}

// A pass of `size` holding one quad of `quad_size`; the root shows `shown` of it.
AggregatedRenderPass* AddChild(AggregatedRenderPassList* passes, uint64_t id,
                               const gfx::Size& size, const gfx::Size& quad_size) {
  AggregatedRenderPass* pass = AddRenderPass(passes, id, gfx::Rect(size), gfx::Rect(size));
  AddSolidQuad(pass, gfx::Rect(quad_size), {}, SK_ColorRED);
  pass->has_transparent_background = true;
  return pass;
}

// `n` one-pixel quads blended by `mode`, over a white screen when `over_white`.
FrameBuilder Quads(int n, SkBlendMode mode = SkBlendMode::kSrcOver, bool over_white = false) {
  return [=] {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRoot(&passes);
    for (int i = 0; i < n; ++i) {
      AddSolidQuad(root, gfx::Rect(i % 1900, i / 1900 * 2, 1, 1), {.blend_mode = mode},
                   SK_ColorGREEN);
    }
    if (over_white) AddSolidQuad(root, gfx::Rect(kScreen), {}, SK_ColorWHITE);
    return passes;
  };
}

FrameBuilder SortedQuads(int n) {
  return [n] {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRoot(&passes);
    for (int i = 0; i < n; ++i) {
      gfx::Transform transform;
      transform.Translate(900, 500);
      transform.Translate3d(0, 0, static_cast<float>(i));
      transform.RotateAboutYAxis(10);
      AddSolidQuad(root, gfx::Rect(10, 10), {.transform = transform, .sorting_context_id = 1},
                   SK_ColorRED);
    }
    return passes;
  };
}

// `n` translucent quads over the whole screen blended by `mode`, so each fills every pixel.
FrameBuilder ScreenFills(int n, SkBlendMode mode = SkBlendMode::kSrcOver) {
  return [n, mode] {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRoot(&passes);
    for (int i = 0; i < n; ++i) {
      AddSolidQuad(root, gfx::Rect(kScreen), {.blend_mode = mode}, SkColorSetARGB(128, 0, 0, 255));
    }
    return passes;
  };
}

// `n` passes of `size`, each holding a 16 x 16 quad and shown once at 16 x 16, filtered by
// `filter` (`backdrop`: on what lies behind the draw) when one is given, over a white screen.
FrameBuilder Passes(int n, gfx::Size size, std::optional<cc::FilterOperation> filter = {},
                    bool backdrop = false, bool show_whole = false) {
  return [=] {
    AggregatedRenderPassList passes;
    for (int i = 0; i < n; ++i) {
      AggregatedRenderPass* pass =
          AddChild(&passes, 2 + static_cast<uint64_t>(i), size,
                   show_whole ? size : gfx::Size(16, 16));
      if (filter) (backdrop ? pass->backdrop_filters : pass->filters).Append(*filter);
    }
    AggregatedRenderPass* root = AddRoot(&passes);
    for (int i = 0; i < n; ++i) {
      const gfx::Rect at = show_whole ? gfx::Rect(size)
                                      : gfx::Rect(800 + i % 50 * 18, 400 + i / 50 * 18, 16, 16);
      ShowPass(root, 2 + static_cast<uint64_t>(i), at);
    }
    AddSolidQuad(root, gfx::Rect(kScreen), {}, SK_ColorWHITE);
    return passes;
  };
}

// One 256 x 256 pass over a white screen, its backdrop blurred with `sigma`.
FrameBuilder BackdropBlur(float sigma) {
  return [sigma] {
    AggregatedRenderPassList passes;
    AddChild(&passes, 2, gfx::Size(256, 256), gfx::Size(256, 256))
        ->backdrop_filters.Append(cc::FilterOperation::CreateBlurFilter(sigma));
    AggregatedRenderPass* root = AddRoot(&passes);
    ShowPass(root, 2, gfx::Rect(800, 400, 256, 256));
    AddSolidQuad(root, gfx::Rect(kScreen), {}, SK_ColorWHITE);
    return passes;
  };
}

// A page as the budget tests make it, as the display gets it from a client embedded in a pass
// of its own: blurred cards and a header with a backdrop blur over layers of opaque tiles and an
// opaque background; or nothing.
struct PageShape {
  gfx::Size size;
  int layers = 0;
  int cards = 0;
};

FrameBuilder Page(const PageShape& shape, bool whole) {
  return [shape, whole] {
    AggregatedRenderPassList passes;
    const gfx::Rect page_rect(shape.size);
    if (whole) {
      const gfx::Rect header(shape.size.width(), 100);
      for (int card = 0; card < shape.cards; ++card) {
        const gfx::Rect card_rect(160, 160);
        AggregatedRenderPass* pass =
            AddRenderPass(&passes, 10 + static_cast<uint64_t>(card), card_rect, card_rect);
        pass->filters.Append(cc::FilterOperation::CreateBlurFilter(10.f));
        for (int row = 0; row < 4; ++row) {
          AddSolidQuad(pass, gfx::Rect(0, row * 40, 160, 40), {}, SK_ColorGREEN);
        }
      }
      AggregatedRenderPass* header_pass = AddRenderPass(&passes, 2, header, header);
      header_pass->backdrop_filters.Append(cc::FilterOperation::CreateBlurFilter(20.f));
      AddSolidQuad(header_pass, header, {}, SK_ColorGREEN);
      AggregatedRenderPass* page = AddRenderPass(&passes, 3, page_rect, page_rect);
      ShowPass(page, 2, header);
      for (int card = 0; card < shape.cards; ++card) {
        AddRenderPassQuad(page, gfx::Rect(160, 160), 10 + static_cast<uint64_t>(card),
                          {.transform = gfx::Transform::MakeTranslation(card * 240.f, 150)})
            ->filters_scale = gfx::Vector2dF(1, 1);
      }
      for (int layer = 0; layer < shape.layers; ++layer) {
        for (int y = 0; y < shape.size.height(); y += 256) {
          for (int x = 0; x < shape.size.width(); x += 256) {
            AddSolidQuad(page, gfx::Rect(x, y, 256, 256), {}, SK_ColorGREEN);
          }
        }
      }
      AddSolidQuad(page, page_rect, {}, SK_ColorGREEN);
    }
    AggregatedRenderPass* root = AddRoot(&passes);
    if (whole) ShowPass(root, 3, page_rect);
    return passes;
  };
}

// `n` passes of 100 x 100, each drawing the one before it over a red quad of its own, the last
// shown by the root: a hostile client's chain.
FrameBuilder ChainedPasses(int n) {
  return [n] {
    AggregatedRenderPassList passes;
    const gfx::Rect rect(100, 100);
    for (int i = 0; i < n; ++i) {
      const uint64_t id = 2 + static_cast<uint64_t>(i);
      AggregatedRenderPass* pass = AddRenderPass(&passes, id, rect, rect);
      pass->has_transparent_background = true;
      if (i > 0) ShowPass(pass, id - 1, rect);
      AddSolidQuad(pass, rect, {}, SK_ColorRED);
    }
    ShowPass(AddRoot(&passes), 1 + static_cast<uint64_t>(n), rect);
    return passes;
  };
}

// One opaque quad of kVideoSize showing the lent video (`yuv`) or the lent texture, each half a
// texel over: a draw texel for texel would show the video's copy, converted once, where this
// one converts what it samples at each draw, as the weight prices it.
FrameBuilder Video(bool yuv) {
  return [yuv] {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRoot(&passes);
    const gfx::Rect rect(kVideoSize);
    SharedQuadState* state = root->CreateAndAppendSharedQuadState();
    state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt, true, 1.f,
                  SkBlendMode::kSrcOver, 0);
    const LentImages& lent = Lent();
    if (yuv) {
      root->CreateAndAppendDrawQuad<YUVVideoDrawQuad>()->SetNew(
          state, rect, rect, false, gfx::RectF(0.5f, 0, rect.width(), rect.height()),
          gfx::RectF(0.5f, 0, rect.width(), rect.height()), kVideoSize, kVideoSize, lent.y, lent.u,
          lent.v, kInvalidResourceId, gfx::ColorSpace::CreateREC709(), 0.f, 1.f, 8);
    } else {
      const float opacity[4] = {1, 1, 1, 1};
      const float half_texel = 0.5f / static_cast<float>(rect.width());
      root->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
          state, rect, rect, false, lent.texture, true, gfx::PointF(half_texel, 0),
          gfx::PointF(1 + half_texel, 1), SK_ColorTRANSPARENT, opacity, false, false, false,
          gfx::ProtectedVideoType::kClear);
    }
    return passes;
  };
}

// The lines a backdrop blur of `sigma` runs along for a draw of `side` x `side`, as the model
// counts them (a reach of 5 sigma each way).
double BlurLinePixels(double side, double pass_rows, double sigma) {
  const double reach = 5 * sigma;
  return std::min(pass_rows, side + 2 * reach) * (side + 2 * reach) + side * (side + 2 * reach);
}

std::vector<DrawContrast> DrawContrasts() {
  const gfx::Size tiny(16, 16), half(512, 512), whole(1024, 512);
  const cc::FilterOperation blur = cc::FilterOperation::CreateBlurFilter(4.0f);
  const cc::FilterOperation gray(cc::FilterOperation::GRAYSCALE, 1.0f);
  const double half_area = 512.0 * 512.0;
  return {
      {"quad", {{+1, Quads(2000)}, {-1, Quads(1000)}}, 1000},
      {"sorted_quad", {{+1, SortedQuads(400)}, {-1, SortedQuads(200)}}, 200},
      {"filled_pixel", {{+1, ScreenFills(4)}, {-1, ScreenFills(2)}}, 2.0 * kScreen.GetArea()},
      // Blended by a mode that reads the backdrop less the same quads drawn over it: what the
      // mode adds, a quad's and a pixel's.
      {"blended_quad",
       {{+1, Quads(400, SkBlendMode::kHue, true)}, {-1, Quads(400, SkBlendMode::kSrcOver, true)}},
       400},
      {"blended_pixel",
       {{+1, ScreenFills(2, SkBlendMode::kMultiply)}, {-1, ScreenFills(2)}},
       2.0 * kScreen.GetArea()},
      // A mode that mixes the channels less one that blends each alone.
      {"non_separable_pixel",
       {{+1, ScreenFills(2, SkBlendMode::kHue)}, {-1, ScreenFills(2, SkBlendMode::kMultiply)}},
       2.0 * kScreen.GetArea()},
      // With its one quad and the quad that shows it, on both sides.
      {"pass", {{+1, Passes(100, tiny)}, {-1, Passes(50, tiny)}}, 50},
      {"pass_pixel", {{+1, Passes(4, whole)}, {-1, Passes(4, half)}}, 4 * half_area},
      // Filtered less plain, at two sizes: the filter's pixels alone.
      {"moving_filter_pixel",
       {{+1, Passes(1, whole, blur, false, true)},
        {-1, Passes(1, half, blur, false, true)},
        {-1, Passes(1, whole, {}, false, true)},
        {+1, Passes(1, half, {}, false, true)}},
       half_area},
      {"color_filter_pixel",
       {{+1, Passes(1, whole, gray, false, true)},
        {-1, Passes(1, half, gray, false, true)},
        {-1, Passes(1, whole, {}, false, true)},
        {+1, Passes(1, half, {}, false, true)}},
       half_area},
      // With the 16 x 16 pixels each filters, on both sides.
      {"filtered_draw", {{+1, Passes(20, tiny, blur)}, {-1, Passes(20, tiny)}}, 20},
      {"backdrop_draw", {{+1, Passes(20, tiny, gray, true)}, {-1, Passes(20, tiny)}}, 20},
      {"blur_line_pixel",
       {{+1, BackdropBlur(40)}, {-1, BackdropBlur(10)}},
       BlurLinePixels(256, kScreen.height(), 40) - BlurLinePixels(256, kScreen.height(), 10)},
      {"converted_pixel",
       {{+1, Video(true)}, {-1, Video(false)}},
       static_cast<double>(kVideoSize.GetArea()),
       /*skia_only=*/true},
      // Not weights: a pass in a chain, each drawing the one before, as the pass weight should
      // price it; and the budget tests' pages, the whole of each against what the model makes
      // of it: a full-screen page, and a client's half of the screen.
      {"chained_pass", {{+1, ChainedPasses(60)}, {-1, ChainedPasses(30)}}, 30},
      {"full_screen_page",
       {{+1, Page({kScreen, 2, 2}, true)}, {-1, Page({kScreen, 2, 2}, false)}},
       1},
      {"half_screen_page",
       {{+1, Page({{960, 1000}, 3, 4}, true)}, {-1, Page({{960, 1000}, 3, 4}, false)}},
       1},
  };
}

// What the model charges for drawing `passes`: each pass once, each quad, and what each draw
// of a pass adds.
double ModelDrawCost(const AggregatedRenderPassList& passes,
                     const client_frame_cost::Weights& weights) {
  std::map<AggregatedRenderPassId, std::unique_ptr<CompositorRenderPass>> priced;
  for (const auto& pass : passes) {
    auto model = CompositorRenderPass::Create();
    model->output_rect = pass->output_rect;
    model->filters = pass->filters;
    model->backdrop_filters = pass->backdrop_filters;
    priced[pass->id] = std::move(model);
  }
  int64_t cost = 0;
  for (const auto& pass : passes) {
    cost += client_frame_cost::PassCost(*priced[pass->id], weights);
    for (const DrawQuad* quad : pass->quad_list) {
      cost += client_frame_cost::QuadCost(*quad, pass->output_rect, weights);
      if (quad->material == DrawQuad::Material::kAggregatedRenderPass) {
        const auto* draw = AggregatedRenderPassDrawQuad::MaterialCast(quad);
        cost += client_frame_cost::PassDrawCost(*quad, *priced[draw->render_pass_id],
                                                pass->output_rect, weights);
      }
    }
  }
  return static_cast<double>(cost);
}

// Times each frame of the contrast in turn, so drift falls on all alike, and reports the
// measured and modelled weight. Frames differing in their passes make and free targets each
// time; with `steady` (the benchmark's second argument) each frame is first drawn untimed, so
// its targets are kept as for a client drawing the same passes frame after frame.
void RunDrawContrast(benchmark::State& state, const DrawContrast& contrast,
                     const client_frame_cost::Weights& weights,
                     const std::function<void(AggregatedRenderPassList*)>& draw) {
  const bool steady = state.range(1) != 0;
  double model = 0;
  for (const auto& [sign, build] : contrast.frames) {
    model += sign * ModelDrawCost(build(), weights);
    AggregatedRenderPassList warm = build();
    draw(&warm);
  }
  double measured = 0;
  for (auto _ : state) {
    for (const auto& [sign, build] : contrast.frames) {
      if (steady) {
        AggregatedRenderPassList before = build();
        draw(&before);
      }
      AggregatedRenderPassList passes = build();
      measured += sign * CPUNanoseconds(CLOCK_PROCESS_CPUTIME_ID, [&] { draw(&passes); });
    }
  }
  const double per_unit = measured / static_cast<double>(state.iterations()) / contrast.units;
  const double model_per_unit = model / contrast.units;
  state.SetLabel(contrast.weight);
  state.counters["measured"] = per_unit;
  state.counters["model"] = model_per_unit;
  state.counters["ratio"] = per_unit / model_per_unit;
}

void BM_DrawWeight_Software(benchmark::State& state) {
  const DrawContrast contrast = DrawContrasts()[static_cast<size_t>(state.range(0))];
  if (contrast.skia_only) return state.SkipWithError("drawn by the Skia output only");
  base::test::TaskEnvironment task_environment;
  RendererSettings settings;
  // A pass of one quad would be drawn straight into its parent: every pass is to cost its own.
  settings.disable_render_pass_bypassing = true;
  SoftwareRendererRig rig(settings);
  RunDrawContrast(state, contrast, client_frame_cost::kSoftwareWeights,
                  [&](AggregatedRenderPassList* passes) { rig.DrawAndSwap(passes, kScreen); });
}

class DisplayGL : GLRendererParts<GLRenderer, GLOutputSurfaceOffscreen> {
 public:
  DisplayGL() : display_(DisplayGLContext::Get()) {
    if (!display_ || !display_->MakeCurrent()) return;
    context_ = base::scoped_refptr<LoomProcessContextProvider>(display_->provider());
    settings_.disable_render_pass_bypassing = true;
    MakeRendererParts(context_.get(), std::make_unique<GLOutputSurfaceOffscreen>(context_));
  }
  bool ok() const { return context_ != nullptr; }

  void Draw(AggregatedRenderPassList* passes) {
    renderer_->DecideRenderPassAllocationsForFrame(*passes);
    renderer_->DrawFrame(passes, 1.0f, kScreen, gfx::DisplayColorSpaces(), {});
    // The GPU's work is the frame's cost.
    context_->ContextGL()->Finish();
  }

 private:
  DisplayGLContext* display_;
  base::scoped_refptr<LoomProcessContextProvider> context_;
};

DisplayGL& Display() {
  static DisplayGL* display = new DisplayGL();
  return *display;
}

void BM_DrawWeight_GL(benchmark::State& state) {
  const DrawContrast contrast = DrawContrasts()[static_cast<size_t>(state.range(0))];
  if (contrast.skia_only) return state.SkipWithError("drawn by the Skia output only");
  DisplayGL& display = Display();
  if (!display.ok()) return state.SkipWithError("no display context");
  RunDrawContrast(state, contrast, client_frame_cost::kGLWeights,
                  [&](AggregatedRenderPassList* passes) { display.Draw(passes); });
}

// What the client lends the Skia display for the video contrast: flat sRGB images of kVideoSize.
LentImages LendVideoImages(SkiaDisplayRig& display) {
  const auto lend = [&display](SkColor color) {
    return display.LendDrawn(
        kVideoSize,
        base::BindOnce([](SkColor color, SkCanvas* canvas) { canvas->clear(color); }, color),
        gfx::ColorSpace::CreateSRGB());
  };
  return {lend(SkColorSetRGB(128, 128, 128)), lend(SkColorSetRGB(100, 100, 100)),
          lend(SkColorSetRGB(160, 160, 160)), lend(SK_ColorBLUE)};
}

void BM_DrawWeight_Skia(benchmark::State& state) {
  const DrawContrast contrast = DrawContrasts()[static_cast<size_t>(state.range(0))];
  // Its own task environment, as each run of the other outputs has.
  base::test::TaskEnvironment task_environment;
  if (!gl::init::CreateOffscreenGLSurface(gfx::Size()))
    return state.SkipWithError("no Skia output surface");
  RendererSettings settings;
  settings.disable_render_pass_bypassing = true;
  SkiaDisplayRig display(settings);
  if (!display.made()) return state.SkipWithError("no Skia output surface");
  Lent() = LendVideoImages(display);
  RunDrawContrast(state, contrast, client_frame_cost::kSkiaWeights,
                  [&](AggregatedRenderPassList* passes) {
                    display.DrawAndSwap(passes, kScreen);
                    // Timed until the GPU thread has run all of it.
                    if (!display.WaitForGpuThread()) state.SkipWithError("GPU thread stalled");
                  });
  Lent() = {};
}

void DrawWeightArgs(benchmark::internal::Benchmark* b) {
  for (size_t i = 0; i < DrawContrasts().size(); ++i) {
    for (const int64_t steady : {0, 1}) b->Args({static_cast<int64_t>(i), steady});
  }
  b->ArgNames({"weight", "steady"})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MeasureProcessCPUTime();
}
BENCHMARK(BM_DrawWeight_Software)->Apply(DrawWeightArgs);
BENCHMARK(BM_DrawWeight_GL)->Apply(DrawWeightArgs);
BENCHMARK(BM_DrawWeight_Skia)->Apply(DrawWeightArgs);

// ---- Receiving ------------------------------------------------------------------------------

constexpr FrameSinkId kSinkId(1, 1);

struct FrameShape {
  int passes = 1;
  int quads = 1;
  // Quads under each shared state.
  int quads_per_state = 1'000'000;
  int resources = 0;
};

CompositorFrame MakeClientFrame(const FrameShape& shape, uint32_t frame_token) {
  CompositorFrame frame;
  frame.metadata.device_scale_factor = 1.f;
  frame.metadata.frame_token = frame_token;
  frame.metadata.begin_frame_ack = BeginFrameAck::CreateManualAckWithDamage();
  // Consecutive frames lend disjoint resources, so each activation releases the previous set.
  const uint32_t first_id = 1 + (frame_token % 2) * static_cast<uint32_t>(shape.resources);
  for (int r = 0; r < shape.resources; ++r) {
    TransferableResource resource;
    resource.id = ResourceId::FromUnsafeValue(first_id + static_cast<uint32_t>(r));
    resource.size = gfx::Size(64, 64);
    resource.mailbox_holder.mailbox = gpu::Mailbox::GenerateForSharedImage();
    frame.resource_list.push_back(resource);
  }
  for (int p = 0; p < shape.passes; ++p) {
    const bool root = p == shape.passes - 1;
    const int quads = root ? shape.quads : 1;
    auto pass = CompositorRenderPass::Create();
    pass->SetNew(CompositorRenderPassId::FromUnsafeValue(static_cast<uint64_t>(p) + 1),
                 gfx::Rect(512, 512), gfx::Rect(512, 512), gfx::Transform());
    for (int q = 0; q < quads; ++q) {
      if (q % shape.quads_per_state == 0) {
        pass->CreateAndAppendSharedQuadState()->SetAll(
            gfx::Transform(), gfx::Rect(512, 512), gfx::Rect(512, 512), gfx::MaskFilterInfo(),
            std::nullopt, true, 1.f, SkBlendMode::kSrcOver, 0);
      }
      const gfx::Rect rect(q % 500, q / 500 % 500, 8, 8);
      pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(
          pass->shared_quad_state_list.back(), rect, rect, SK_ColorGREEN, false);
    }
    frame.render_pass_list.push_back(std::move(pass));
  }
  return frame;
}

struct ArrivalContrast {
  const char* weight;
  std::vector<std::pair<int, FrameShape>> frames;
  double units;
};

std::vector<ArrivalContrast> ArrivalContrasts() {
  return {
      {"quad", {{+1, {.quads = 2000}}, {-1, {.quads = 1000}}}, 1000},
      {"state",
       {{+1, {.quads = 1000, .quads_per_state = 1}}, {-1, {.quads = 1000}}},
       999},
      // With its one quad and state, on both sides.
      {"pass", {{+1, {.passes = 101}}, {-1, {.passes = 51}}}, 50},
      {"resource", {{+1, {.resources = 200}}, {-1, {.resources = 100}}}, 100},
  };
}

class CountingClient : public wire::CompositorFrameSinkClient {
 public:
  void DidReceiveCompositorFrameAck(std::vector<ReturnedResource>) override {}
  void OnBeginFrame(BeginFrameArgs, std::map<uint32_t, FrameTimingDetails>) override {}
  void OnBeginFrameSourcePausedChanged(bool) override {}
  void ReturnResources(std::vector<ReturnedResource>) override {}
  void OnCompositorFrameTransitionDirectiveProcessed(uint32_t) override {}
};

// The compositor thread's end of the pipe: submits what it reads.
class SubmittingSink : public SubmitOnlySink {
 public:
  explicit SubmittingSink(FrameSinkManagerImpl* manager)
      : support_(&client_, manager, kSinkId, /*is_root=*/false) {}

  void SubmitCompositorFrame(LocalSurfaceId local_surface_id, CompositorFrame frame,
                             std::optional<HitTestRegionList> hit_test_region_list,
                             uint64_t submit_time) override {
    refused_ |= support_.MaybeSubmitCompositorFrame(local_surface_id, std::move(frame),
                                                    std::move(hit_test_region_list), submit_time,
                                                    {}) != SubmitResult::kAccepted;
  }

  bool refused() const { return refused_; }

 private:
  CountingClient client_;
  CompositorFrameSinkSupport support_;
  bool refused_ = false;
};

void BM_ArrivalWeight(benchmark::State& state) {
  const ArrivalContrast contrast = ArrivalContrasts()[static_cast<size_t>(state.range(0))];
  base::test::TaskEnvironment task_environment;
  FrameSinkManagerImpl manager{FrameSinkManagerImpl::InitParams()};
  SubmittingSink sink(&manager);
  weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
  weft::Remote<wire::CompositorFrameSink> remote(
      weft::PendingRemote<wire::CompositorFrameSink>(std::move(pipe.handle0), 0));
  const weft::ScopedMessagePipeHandle peer = std::move(pipe.handle1);
  const LocalSurfaceId local_surface_id(1, 1, base::UnguessableToken::Create());
  wire::CompositorFrameSinkRequestValidator validator;
  uint32_t frame_token = 1;

  // The frame serialised as the client sends it, outside the timed part.
  const auto message_of = [&](const FrameShape& shape) {
    remote->SubmitCompositorFrame(local_surface_id, MakeClientFrame(shape, frame_token++),
                                  std::nullopt, 0);
    weft::Message message;
    peer.get()->TakeMessageIf([](const weft::Message&) { return true; }, &message);
    return message;
  };
  const auto receive = [&](weft::Message* message) {
    return CPUNanoseconds(CLOCK_THREAD_CPUTIME_ID, [&] {
      if (!validator.Accept(message) ||
          !wire::CompositorFrameSinkStubDispatch::Accept(&sink, message)) {
        state.SkipWithError("refused on reading");
      }
    });
  };

  double model = 0;
  double bytes = 0;
  for (const auto& [sign, shape] : contrast.frames) {
    model += sign * static_cast<double>(FrameArrivalCost(MakeClientFrame(shape, 1)));
    weft::Message message = message_of(shape);
    bytes += sign * static_cast<double>(message.data_num_bytes());
    receive(&message);
  }
  double measured = 0;
  for (auto _ : state) {
    for (const auto& [sign, shape] : contrast.frames) {
      weft::Message message = message_of(shape);
      measured += sign * receive(&message);
    }
  }
  if (sink.refused()) state.SkipWithError("a frame was refused");
  measured /= static_cast<double>(state.iterations());
  state.SetLabel(contrast.weight);
  state.counters["measured"] = measured / contrast.units;
  state.counters["model"] = model / contrast.units;
  state.counters["ratio"] = measured / model;
  state.counters["measured_per_byte"] = measured / bytes;
  state.counters["model_per_byte"] = model / bytes;
}
BENCHMARK(BM_ArrivalWeight)
    ->DenseRange(0, 3)
    ->ArgName("weight")
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace loom
