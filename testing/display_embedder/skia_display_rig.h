#ifndef TESTING_DISPLAY_EMBEDDER_SKIA_DISPLAY_RIG_H_
#define TESTING_DISPLAY_EMBEDDER_SKIA_DISPLAY_RIG_H_

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "loom/service/display/aggregation/client_frame_cost_weights.h"
#include "loom/service/display/display_compositor_memory_and_task_controller.h"
#include "loom/service/display/overlays/overlay_processor_stub.h"
#include "loom/service/display/resources/display_resource_provider_skia.h"
#include "loom/service/display/skia/skia_renderer.h"
#include "loom/service/display_embedder/skia_output_surface_impl.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/frame/ids/resource_id.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/resources/resource_format.h"
#include "platform/frame/resources/returned_resource.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/display_color_spaces.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/surface_origin.h"
#include "platform/gpu/mailbox_holder.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_paint.h"
#include "testing/display/drawn_shared_image.h"
#include "testing/display/null_output_surface_client.h"
#include "testing/display/thread_skia_output_surface_dependency.h"
#include "testing/display_embedder/skia_output_readback.h"
#include "testing/gpu/test_gpu_thread.h"

namespace loom {

// The Skia renderer's half of a display: a real Skia output surface on the offscreen device of a
// test GPU thread of its own, its resource provider and renderer (priced by the Skia output's
// weights, as a display makes it), and one client lending shared images. The current thread needs a
// task environment, made before the rig; the GPU thread needs offscreen GL surfaces, which the
// caller checks for first.
class SkiaDisplayRig {
 public:
  explicit SkiaDisplayRig(const RendererSettings& settings = RendererSettings())
      : settings_(settings) {
    auto dependency = std::make_unique<ThreadSkiaOutputSurfaceDependency>(&gpu_);
    dependency_ = dependency.get();
    controller_ = std::make_unique<DisplayCompositorMemoryAndTaskController>(std::move(dependency));
    std::unique_ptr<SkiaOutputSurface> output =
        SkiaOutputSurfaceImpl::Create(controller_.get(), settings_, &debug_settings_);
    if (!output) return;
    output_.reset(static_cast<SkiaOutputSurfaceImpl*>(output.release()));
    output_->BindToClient(&client_);
    child_ = resource_provider_.CreateChild(
        base::BindRepeating([](std::vector<ReturnedResource>) {}), SurfaceId());
    MakeRenderer();
  }
  SkiaDisplayRig(const SkiaDisplayRig&) = delete;
  SkiaDisplayRig& operator=(const SkiaDisplayRig&) = delete;
  ~SkiaDisplayRig() {
    renderer_.reset();
    if (child_) resource_provider_.DestroyChild(child_);
    output_.reset();
    controller_.reset();
  }

  // Whether the output surface could be made; nothing else may be used if not.
  bool made() const { return renderer_ != nullptr; }
  SkiaOutputSurfaceImpl* output() { return output_.get(); }
  const SkiaRenderer& renderer() const { return *renderer_; }
  SkiaRenderer& renderer() { return *renderer_; }
  DisplayResourceProviderSkia& resource_provider() { return resource_provider_; }

  // An output storing its rows with `origin`, behind a renderer that has drawn nothing yet.
  void UseOrigin(gfx::SurfaceOrigin origin) {
    renderer_.reset();
    output_->SetCapabilitiesForTesting(origin);
    MakeRenderer();
  }

  // A shared image of `size` that `draw` fills on the GPU thread, as the client lends it tagged
  // with `color_space`; its id in the display.
  ResourceId LendDrawn(const gfx::Size& size, base::OnceCallback<void(SkCanvas*)> draw,
                       const gfx::ColorSpace& color_space = gfx::ColorSpace()) {
    return Receive(MakeImage(size, std::move(draw)), size, ResourceFormat::RGBA_8888, color_space);
  }
  // The same image, for a client that lends it in a frame of its own.
  gpu::MailboxHolder MakeImage(const gfx::Size& size, base::OnceCallback<void(SkCanvas*)> draw) {
    return MakeDrawnSharedImage(output_.get(), &gpu_, dependency_, ResourceFormat::RGBA_8888, size,
                                std::move(draw));
  }

  // `pixels`, copied word for word into a shared image, as the client lends them.
  ResourceId LendPixels(const SkBitmap& pixels,
                        const gfx::ColorSpace& color_space = gfx::ColorSpace()) {
    return LendDrawn(gfx::Size(pixels.width(), pixels.height()),
                     base::BindOnce(
                         [](const SkBitmap& pixels, SkCanvas* canvas) {
                           SkPaint copy;
                           copy.setBlendMode(SkBlendMode::kSrc);
                           canvas->drawImage(SkImage::MakeFromBitmap(pixels), 0, 0,
                                             SkSamplingOptions(), &copy);
                         },
                         pixels),
                     color_space);
  }

  // `image` as the client lends it; its id in the display.
  ResourceId Receive(const gpu::MailboxHolder& image, const gfx::Size& size, ResourceFormat format,
                     const gfx::ColorSpace& color_space) {
    TransferableResource resource;
    resource.id = ResourceId::FromUnsafeValue(next_resource_id_++);
    resource.size = size;
    resource.format = format;
    resource.mailbox_holder = image;
    resource.color_space = color_space;
    resource_provider_.ReceiveFromChild(child_, {resource});
    return resource_provider_.GetChildToParentMap(child_).at(resource.id);
  }

  // The child uses none of what it lent any more: it goes back once no frame reads it.
  void ReturnAll() { resource_provider_.DeclareUsedResourcesFromChild(child_, {}); }

  // Draws and swaps the frame as the display does.
  void DrawAndSwap(AggregatedRenderPassList* passes, const gfx::Size& size,
                   const gfx::DisplayColorSpaces& spaces = gfx::DisplayColorSpaces()) {
    renderer_->DecideRenderPassAllocationsForFrame(*passes);
    renderer_->DrawFrame(passes, 1.0f, size, spaces, {});
    renderer_->SwapBuffers({});
  }

  // Whether the GPU thread ran every task scheduled before, the frames' among them, in time.
  [[nodiscard]] bool WaitForGpuThread() {
    base::WaitableEvent ran;
    output_->ScheduleGpuTaskForTesting(
        base::BindOnce([](base::WaitableEvent* ran) { ran->Signal(); }, &ran), {});
    return ran.TimedWait(base::test::kThreadTimeout);
  }

  // Draws and swaps the frame, and reads the top `size` of the output device once the GPU thread
  // has run it all.
  SkBitmap DrawAndRead(AggregatedRenderPassList* passes, const gfx::Size& size,
                       const gfx::DisplayColorSpaces& spaces = gfx::DisplayColorSpaces()) {
    DrawAndSwap(passes, size, spaces);
    return ReadSkiaOutput(output_.get(), size);
  }

 private:
  void MakeRenderer() {
    renderer_ =
        std::make_unique<SkiaRenderer>(&settings_, &debug_settings_, output_.get(),
                                       &resource_provider_, &overlay_processor_, output_.get());
    renderer_->Initialize();
    renderer_->SetVisible(true);
    renderer_->SetCostWeights(client_frame_cost::kSkiaWeights);
  }

  TestGpuThread gpu_;
  ThreadSkiaOutputSurfaceDependency* dependency_ = nullptr;
  RendererSettings settings_;
  DebugRendererSettings debug_settings_;
  NullOutputSurfaceClient client_;
  std::unique_ptr<DisplayCompositorMemoryAndTaskController> controller_;
  std::unique_ptr<SkiaOutputSurfaceImpl> output_;
  DisplayResourceProviderSkia resource_provider_;
  OverlayProcessorStub overlay_processor_;
  std::unique_ptr<SkiaRenderer> renderer_;
  int child_ = 0;
  uint32_t next_resource_id_ = 1;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_EMBEDDER_SKIA_DISPLAY_RIG_H_
