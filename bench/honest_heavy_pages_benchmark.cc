// Honest heavy pages through the running service with the frame-rate limit on (60 Hz): each page
// is a client with half of a full-HD display, beside the simple good client on the other half,
// on every output. Each page animates what its heavy layer holds in every frame, so that no
// frame of it can be shown from a drawing kept before. Counters: "page_fps", the page's frames
// the display took a second (a frame held back until its client's share has paid for the one
// before is taken once drawn); "good_fps", the good client's frames presented a second; and
// "longest_ms", the longest wait between two of the good client's presented frames. A run
// starts once the page's first frame was taken and lasts 120 of the good client's frames.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <utility>

#include "platform/base/test/run_on.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/frame/begin_frame/begin_frame_ack.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "testing/frame/client_pass_builders.h"
#include "testing/frame/compositor_frame_builder.h"
#include "testing/frame_sinks/hostile_client_pipeline.h"

namespace loom {
namespace {

using HostileClient = HostileClientPipeline::HostileClient;
using Output = HostileClientPipeline::Output;
using client_pass_builders::AddPassQuad;
using client_pass_builders::AddSolidQuad;
using client_pass_builders::AddState;

constexpr gfx::Size kClientSize(960, 1080);
constexpr int kGoodFrames = 120;
constexpr uint64_t kLayerPass = 2;
constexpr int kTileSide = 64;

// The layer: tiles whose colours move on with `frame`.
void AddAnimatedTiles(CompositorRenderPass* pass, const gfx::Size& size, int frame) {
  AddState(pass, gfx::Rect(size));
  for (int y = 0; y < size.height(); y += kTileSide) {
    for (int x = 0; x < size.width(); x += kTileSide) {
      const int shade = (x / kTileSide * 23 + y / kTileSide * 41 + frame * 5) % 200;
      AddSolidQuad(pass, gfx::Rect(x, y, kTileSide, kTileSide),
                   SkColorSetRGB(40 + shade, 240 - shade, 90 + shade / 2));
    }
  }
}

// A page of the animated layer under `filters` filling the client, a dialog over it; or, with
// `backdrop`, the layer drawn plain and a dialog whose backdrop the filters take.
CompositorFrame PageFrame(const gfx::Size& size, int frame, const cc::FilterOperations& filters,
                          bool backdrop) {
  CompositorFrame built = CompositorFrameBuilder(size).Build();
  std::unique_ptr<CompositorRenderPass> root = std::move(built.render_pass_list.back());
  built.render_pass_list.pop_back();
  const gfx::Rect dialog(size.width() / 4, size.height() / 3, size.width() / 2, size.height() / 3);
  auto layer = CompositorRenderPass::Create();
  const gfx::Rect pass_rect = backdrop ? dialog : gfx::Rect(size);
  layer->SetNew(CompositorRenderPassId::FromUnsafeValue(kLayerPass), pass_rect, pass_rect,
                gfx::Transform());
  if (backdrop) {
    layer->backdrop_filters = filters;
    AddState(layer.get(), dialog);
    AddSolidQuad(layer.get(), dialog, SkColorSetARGB(160, 250, 250, 250));
  } else {
    layer->filters = filters;
    AddAnimatedTiles(layer.get(), size, frame);
  }
  built.render_pass_list.push_back(std::move(layer));
  AddState(root.get(), dialog);
  if (!backdrop) AddSolidQuad(root.get(), dialog, SK_ColorWHITE);
  AddState(root.get(), pass_rect);
  AddPassQuad(root.get(), pass_rect, kLayerPass);
  if (backdrop) AddAnimatedTiles(root.get(), size, frame);
  built.render_pass_list.push_back(std::move(root));
  return built;
}

struct Page {
  const char* what;
  cc::FilterOperations filters;
  bool backdrop = false;
};

cc::FilterOperations Filters(cc::FilterOperation operation) {
  cc::FilterOperations filters;
  filters.Append(std::move(operation));
  return filters;
}

const Page* Pages() {
  static const Page kPages[] = {
      {"a blur(4) layer behind a dialog", Filters(cc::FilterOperation::CreateBlurFilter(4.0f))},
      {"a grayscale(1) page", Filters(cc::FilterOperation(cc::FilterOperation::GRAYSCALE, 1.0f))},
      {"an invert(1) page", Filters(cc::FilterOperation(cc::FilterOperation::INVERT, 1.0f))},
      {"a dialog blurring its backdrop", Filters(cc::FilterOperation::CreateBlurFilter(4.0f)),
       true},
  };
  return kPages;
}
constexpr int kPageCount = 4;

void RunPage(benchmark::State& state, const Page* page, Output output) {
  for (auto _ : state) {
    HostileClientPipeline pipeline;
    const HostileClientPipeline::Behaviour behaviour = [page](HostileClient* client,
                                                              const BeginFrameArgs& args) {
      CompositorFrame frame =
          PageFrame(client->size(), client->begin_frames(), page->filters, page->backdrop);
      frame.metadata.begin_frame_ack = BeginFrameAck(args, true);
      client->Submit(client->embedded_surface(), std::move(frame));
    };
    if (!pipeline.Start(
            {.frame_rate_limit = true, .output = output, .client_size = kClientSize},
            behaviour)) {
      return state.SkipWithError("the service and its clients did not start");
    }
    if (!pipeline.WaitForGoodFrames(3, base::test::kThreadTimeout) ||
        !pipeline.WaitUntil([&] { return pipeline.hostile_acknowledgements() > 0; },
                            base::test::kThreadTimeout)) {
      return state.SkipWithError("the page's first frame was never taken");
    }
    const int taken = pipeline.hostile_acknowledgements();
    pipeline.ResetLongestGoodFrameGap();
    const base::TimeTicks start = base::TimeTicks::Now();
    if (!pipeline.WaitForGoodFrames(kGoodFrames, base::test::kThreadTimeout))
      return state.SkipWithError("the good client's frames stopped");
    const double seconds = (base::TimeTicks::Now() - start).InSecondsF();
    state.SetIterationTime(seconds / kGoodFrames);
    state.counters["page_fps"] = (pipeline.hostile_acknowledgements() - taken) / seconds;
    state.counters["good_fps"] = kGoodFrames / seconds;
    state.counters["longest_ms"] = pipeline.longest_good_frame_gap().InMillisecondsF();
  }
}

const bool kRegistered = [] {
  for (const auto& [name, output] :
       {std::pair{"software", Output::kSoftware}, std::pair{"gl", Output::kGL},
        std::pair{"skia", Output::kSkia}}) {
    for (int i = 0; i < kPageCount; ++i) {
      benchmark::RegisterBenchmark((std::string(name) + "/" + Pages()[i].what).c_str(), RunPage,
                                   &Pages()[i], output)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
}  // namespace loom
