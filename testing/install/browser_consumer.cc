// A browser on the installed service library: it creates the frame-sink manager, reaches it
// over a pipe, creates a root sink with a software output (with --dawn: a Skia output over the
// WebGPU library installed with the package), submits its own frame into it and reads back what
// the display drew.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "consumer_browser.h"
#include "consumer_gpu.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "loom/service/gl/gpu_process_heap.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/bind.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/hit_test/hit_test_region_list.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/skia/sk_color.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"

namespace {

const gfx::Size kSize(64, 48);
constexpr SkColor kColor = SkColorSetARGB(255, 32, 128, 192);

// The browser's own compositor: its frame is the display's whole content.
class Browser : public loom::wire::CompositorFrameSinkClient {
 public:
  Browser(consumer::ConsumerBrowser* host, const loom::LocalSurfaceId& local_id)
      : local_id_(local_id) {
    host->CreateRootSink(sink_.BindNewPipeAndPassReceiver(),
                         receiver_.BindNewPipeAndPassRemote());
    sink_->SetNeedsBeginFrame(true);
  }

  void DidReceiveCompositorFrameAck(std::vector<loom::ReturnedResource>) override {}
  void OnBeginFrame(loom::BeginFrameArgs args,
                    std::map<uint32_t, loom::FrameTimingDetails>) override {
    if (submitted_) {
      sink_->DidNotProduceFrame(loom::BeginFrameAck(args, false));
      return;
    }
    submitted_ = true;
    sink_->SubmitCompositorFrame(local_id_, Frame(args), HitTest(), /*submit_time=*/0);
    sink_->SetNeedsBeginFrame(false);
  }
  void OnBeginFrameSourcePausedChanged(bool) override {}
  void ReturnResources(std::vector<loom::ReturnedResource>) override {}
  void OnCompositorFrameTransitionDirectiveProcessed(uint32_t) override {}

 private:
  static loom::CompositorFrame Frame(const loom::BeginFrameArgs& args) {
    const gfx::Rect bounds(kSize);
    auto pass = loom::CompositorRenderPass::Create();
    pass->SetNew(loom::CompositorRenderPassId::FromUnsafeValue(1), bounds, bounds,
                 gfx::Transform());
    loom::SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
    state->SetAll(gfx::Transform(), bounds, bounds, gfx::MaskFilterInfo(), std::nullopt, true,
                  1.0f, SkBlendMode::kSrcOver, 0);
    pass->CreateAndAppendDrawQuad<loom::SolidColorDrawQuad>()->SetNew(state, bounds, bounds,
                                                                      kColor, false);
    loom::CompositorFrame frame;
    frame.render_pass_list.push_back(std::move(pass));
    frame.metadata.device_scale_factor = 1.0f;
    frame.metadata.begin_frame_ack = loom::BeginFrameAck(args, true);
    frame.metadata.frame_token = 1;
    return frame;
  }

  static loom::HitTestRegionList HitTest() {
    loom::HitTestRegionList list;
    list.bounds = gfx::Rect(kSize);
    return list;
  }

  const loom::LocalSurfaceId local_id_;
  weft::AssociatedRemote<loom::wire::CompositorFrameSink> sink_;
  weft::Receiver<loom::wire::CompositorFrameSinkClient> receiver_{this};
  bool submitted_ = false;
};

// Whether the Dawn display drew with the WebGPU library of the installed package, not with one
// found elsewhere (the build's checkout) nor with GL in its place.
bool DrewWithTheInstalledWebGPULibrary(consumer::ConsumerGpu* gpu) {
  const std::string loaded = consumer::LoadedWebGPULibrary();
  const std::string installed =
      std::filesystem::canonical(LOOM_INSTALLED_LIBRARY_DIR).string() + "/";
  if (gpu->HasDawn() && loaded.starts_with(installed)) return true;
  std::fprintf(stderr, "Dawn %d, WebGPU library loaded from '%s', not under %s\n", gpu->HasDawn(),
               loaded.c_str(), installed.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Its display draws in this process, as in a GPU process.
  loom::SetGpuProcessHeapThresholds();
  const bool dawn = argc == 2 && std::string_view(argv[1]) == "--dawn";
  // Outlives the browser, whose display draws on it.
  std::unique_ptr<consumer::ConsumerGpu> gpu;
  if (dawn) gpu = std::make_unique<consumer::ConsumerGpu>();
  consumer::ConsumerBrowser host(kSize, gpu.get());
  const loom::SurfaceId surface_id(consumer::ConsumerBrowser::kRootId,
                                   loom::LocalSurfaceId(1, 1, base::UnguessableToken::Create()));
  std::unique_ptr<Browser> browser;
  host.RunOnCompositor(base::BindOnce(
      [](consumer::ConsumerBrowser* host, std::unique_ptr<Browser>* browser,
         loom::LocalSurfaceId local_id) {
        *browser = std::make_unique<Browser>(host, local_id);
      },
      &host, &browser, surface_id.local_surface_id()));

  const bool drawn = host.WaitForDraw();
  const uint32_t pixel = host.Pixel(kSize.width() / 2, kSize.height() / 2);
  bool active = false;
  host.RunOnCompositor(base::BindOnce(
      [](consumer::ConsumerBrowser* host, std::unique_ptr<Browser>* browser,
         const loom::SurfaceId* id, bool* active) {
        const loom::Surface* surface = host->manager().surface_manager()->GetSurfaceForId(*id);
        *active = surface && surface->HasActiveFrame();
        browser->reset();
      },
      &host, &browser, &surface_id, &active));

  if (!drawn || pixel != kColor || !active) {
    std::fprintf(stderr, "drawn %d, pixel %08x (want %08x), root surface active %d\n", drawn,
                 pixel, kColor, active);
    return 1;
  }
  if (dawn && !DrewWithTheInstalledWebGPULibrary(gpu.get())) return 1;
  std::puts(dawn ? "browser: root frame drawn with Dawn and read back"
                 : "browser: root frame drawn and read back");
  return 0;
}
