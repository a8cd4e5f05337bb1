/*
 * Times two renderers on the same grid of solid and textured quads. Each benchmark sets up its
 * renderer and textures once, then in every iteration builds a fresh pass list from the stored
 * resource ids and draws it. For GL, GLFrame owns the whole chain from context to renderer and
 * supplies ids its resource provider knows; the software side gets its ids from the rig. Ids
 * belong to the provider that gave them out, so the two sets can't be swapped.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/quad_grid_frame.h"
#include "loom/service/display/gl/gl_renderer.h"
#include "loom/service/display/overlays/overlay_processor_stub.h"
#include "loom/service/display/resources/display_resource_provider_gl.h"
#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gl/gl_bindings.h"
#include "testing/display/fake_output_surface.h"
#include "testing/display/software_renderer_rig.h"
#include "testing/gpu/test_context_provider.h"

// The 2,000 quads of bench/quad_grid_frame.h drawn by the GL renderer and by the software
// renderer. The GL renderer issues its calls to a GLES2 interface that keeps nothing, so its
// figure is the renderer's own CPU time outside any driver; divide by 2,000 for the time per
// quad. A draw takes its frame, so each
// one is built with the timer paused.
namespace loom {
namespace {

using quad_grid::kImages;
using quad_grid::kQuads;
using quad_grid::kQuadSize;
using quad_grid::MakeFrame;
constexpr gfx::Size kViewport = quad_grid::kSize;

class GLFrame {
 public:
  // The renderer is built last, since it is handed pointers to the settings, output, provider and
  // overlay processor.
  GLFrame()
      : context_(base::MakeRefCounted<TestContextProvider>()),
        output_(context_),
        provider_(context_.get(), true) {
    // The return callback ignores its list: the mailboxes are only generated names, with no
    // texture behind them to free.
    child_ = provider_.CreateChild(base::BindRepeating([](std::vector<ReturnedResource>) {}), {});
    for (uint32_t id = 1; id <= kImages; ++id) {
      TransferableResource resource;
      resource.id = ResourceId::FromUnsafeValue(id);
      resource.size = gfx::Size(kQuadSize, kQuadSize);
      resource.mailbox_holder.mailbox = gpu::Mailbox::GenerateForSharedImage();
      resource.mailbox_holder.texture_target = GL_TEXTURE_2D;
      resource.filter = GL_LINEAR;
      provider_.ReceiveFromChild(child_, {resource});
      // A frame must name a resource by the provider's id, not the child's, so the mapped id is
      // kept: images_[0] is whatever child id 1 became.
      images_.push_back(provider_.GetChildToParentMap(child_).at(resource.id));
    }
    renderer_ = std::make_unique<GLRenderer>(&settings_, &debug_settings_, &output_, &provider_,
                                             &overlay_processor_, nullptr);
    renderer_->Initialize();
    renderer_->SetVisible(true);
    // Turned off only after Initialize, so that no draw adds to a growing record of calls.
    context_->test_gl().set_recording(false);
  }
  ~GLFrame() { renderer_.reset(); }

  void Draw(AggregatedRenderPassList* passes) {
    renderer_->DecideRenderPassAllocationsForFrame(*passes);
    renderer_->DrawFrame(passes, 1.0f, kViewport, gfx::DisplayColorSpaces(), {});
  }

  const std::vector<ResourceId>& images() const { return images_; }

 private:
  // Declared first so that it outlives every member below.
  base::test::TaskEnvironment task_environment_;
  base::scoped_refptr<TestContextProvider> context_;
  FakeOutputSurface output_;
  DisplayResourceProviderGL provider_;
  RendererSettings settings_;
  DebugRendererSettings debug_settings_;
  OverlayProcessorStub overlay_processor_;
  int child_ = 0;
  std::vector<ResourceId> images_;
  std::unique_ptr<GLRenderer> renderer_;
};

void BM_GLRenderer_SolidAndTextureQuads(benchmark::State& state) {
  GLFrame frame;
  for (auto _ : state) {
    state.PauseTiming();
    AggregatedRenderPassList passes = MakeFrame(frame.images());
    state.ResumeTiming();
    // The emptied list is destroyed at the end of the body with the clock running, so that cost is
    // counted.
    frame.Draw(&passes);
  }
  state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_GLRenderer_SolidAndTextureQuads)->Unit(benchmark::kMicrosecond);

void BM_SoftwareRenderer_SolidAndTextureQuads(benchmark::State& state) {
  base::test::TaskEnvironment task_environment;
  SoftwareRendererRig rig;
  std::vector<ResourceId> images;
  for (int i = 0; i < kImages; ++i) {
    // Alpha 0xC0 makes the images translucent. Red steps by 40, so image 3 has 120, and it fits a
    // byte up to i = 6 (240).
    images.push_back(rig.ImportSolidResource(gfx::Size(kQuadSize, kQuadSize),
                                             SkColorSetARGB(0xC0, 40 * i, 200, 30)));
  }
  for (auto _ : state) {
    state.PauseTiming();
    AggregatedRenderPassList passes = MakeFrame(images);
    state.ResumeTiming();
    rig.DrawAndSwap(&passes, kViewport);
  }
  state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_SoftwareRenderer_SolidAndTextureQuads)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace loom
