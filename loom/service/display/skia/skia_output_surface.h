#ifndef LOOM_SERVICE_DISPLAY_SKIA_SKIA_OUTPUT_SURFACE_H_
#define LOOM_SERVICE_DISPLAY_SKIA_SKIA_OUTPUT_SURFACE_H_

#include <memory>
#include <span>
#include <vector>

#include "loom/service/display/output/output_surface.h"
#include "loom/service/display/overlays/dc_layer_overlay.h"
#include "loom/service/display/overlays/overlay_processor_interface.h"
#include "loom/service/display/resources/external_use_client.h"
#include "platform/base/callback.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_util.h"
#include "platform/frame/ids/aggregated_render_pass_id.h"
#include "platform/frame/resources/resource_format.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gpu/mailbox.h"
#include "platform/gpu/sync_token.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_color_space.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_ref_cnt.h"
#include "platform/skia/sk_yuva_info.h"

namespace gpu {
class SharedImageInterface;
}  // namespace gpu

namespace loom {

class ContextLostObserver;

// The output surface the Skia renderer records into: it hands out canvases for the root and
// for render passes, turns locked resources and drawn passes into promise images, takes
// DirectComposition layers and copy requests, and sends the recorded work to the GPU thread.
// It is also the client through which the Skia resource provider makes image contexts.
// Every operation is called on the compositor thread; the closures given to EndPaint and
// ScheduleOverlays run on the GPU thread.
class SkiaOutputSurface : public OutputSurface, public ExternalUseClient {
 public:
  explicit SkiaOutputSurface(OutputSurface::Type type);
  SkiaOutputSurface(const SkiaOutputSurface&) = delete;
  SkiaOutputSurface& operator=(const SkiaOutputSurface&) = delete;
  ~SkiaOutputSurface() override;

  // OutputSurface: how the display recognises this output and chooses the Skia renderer.
  SkiaOutputSurface* AsSkiaOutputSurface() override;

  // The canvas of the root pass; valid until the next EndPaint.
  virtual SkCanvas* BeginPaintCurrentFrame() = 0;
  // Leaves in the context either a promise image of the resource or, when raw drawing was
  // granted, its paint operations; with neither the resource cannot be drawn. The wait on the
  // resource's sync token is recorded for the next flush.
  virtual void MakePromiseSkImage(ExternalUseClient::ImageContext* image_context) = 0;
  // An image converted once and kept, and the pixels converted into it for this draw: all of
  // them on the draw that makes the copy, none after.
  struct ConvertedImage {
    SkImage* image = nullptr;
    int64_t converted_pixels = 0;
  };
  // After MakePromiseSkImage: an image of the resource's pixels converted by `conversion` once
  // and kept while the resource is unchanged, tagged `color_space`; valid until the next
  // EndPaint. No image when the output keeps no converted copies: the draw converts instead.
  virtual ConvertedImage MakeConvertedPromiseSkImage(
      ExternalUseClient::ImageContext* /*image_context*/, sk_sp<SkColorFilter> /*conversion*/,
      sk_sp<SkColorSpace> /*color_space*/) {
    return {};
  }
  // After MakePromiseSkImageFromYUV with the same planes: an image of them made into colour and
  // converted by `conversion` once, kept with the first plane while the planes are unchanged;
  // otherwise as MakeConvertedPromiseSkImage.
  virtual ConvertedImage MakeConvertedPromiseSkImageFromYUV(
      const std::vector<ExternalUseClient::ImageContext*>& /*contexts*/,
      SkYUVAInfo::PlaneConfig /*plane_config*/, SkYUVAInfo::Subsampling /*subsampling*/,
      sk_sp<SkColorFilter> /*conversion*/, sk_sp<SkColorSpace> /*color_space*/) {
    return {};
  }
  // One image sampling two to four planes (Y, then U and V or UV, then A); null on failure.
  virtual sk_sp<SkImage> MakePromiseSkImageFromYUV(
      const std::vector<ExternalUseClient::ImageContext*>& contexts,
      sk_sp<SkColorSpace> image_color_space, SkYUVAInfo::PlaneConfig plane_config,
      SkYUVAInfo::Subsampling subsampling) = 0;
  // No swap happens for this frame; `root_pass_damage` is what it would have damaged.
  virtual void SwapBuffersSkipped(gfx::Rect root_pass_damage) = 0;
  // Presents the output's own buffer as the primary plane; called before ScheduleOverlays.
  virtual void ScheduleOutputSurfaceAsOverlay(
      OverlayProcessorInterface::OutputSurfaceOverlayPlane output_surface_plane) = 0;
  // The canvas of a render pass's backing; valid until the next EndPaint.
  virtual SkCanvas* BeginPaintRenderPass(const AggregatedRenderPassId& id, const gfx::Size& size,
                                         ResourceFormat format, bool mipmap,
                                         sk_sp<SkColorSpace> color_space,
                                         const gpu::Mailbox& mailbox) = 0;
  // Ends the recording begun last; `on_finished` (may be null) runs once the GPU has done the
  // work recorded so far.
  virtual void EndPaint(base::OnceClosure on_finished) = 0;
  // Before EndPaint: whose the recording is, by the time each owner's part of it took to record;
  // what drawing it takes later is charged to them alike.
  virtual void SetPaintOwners(std::span<const ClientDrawTime> /*owners*/) {}
  // A promise image of a pass drawn earlier, one image context kept per pass; may be null.
  virtual sk_sp<SkImage> MakePromiseSkImageFromRenderPass(const AggregatedRenderPassId& id,
                                                          const gfx::Size& size,
                                                          ResourceFormat format, bool mipmap,
                                                          sk_sp<SkColorSpace> color_space,
                                                          const gpu::Mailbox& mailbox) = 0;
  // Forgets the GPU-side state of these passes, whose shared images are already gone.
  virtual void RemoveRenderPassResource(std::vector<AggregatedRenderPassId> ids) = 0;
  // Serves `request` from the pass `id` (0 and a zero mailbox for the root pass); the
  // request's result callback is this surface's to run.
  virtual void CopyOutput(AggregatedRenderPassId id,
                          const copy_output::RenderPassGeometry& geometry,
                          const gfx::ColorSpace& color_space,
                          std::unique_ptr<CopyOutputRequest> request,
                          const gpu::Mailbox& mailbox) = 0;
  // This frame's layers; waits on `sync_tokens` before presenting them and runs `on_finished`
  // (may be null) when the GPU work before presentation is done. Called once per drawn frame
  // with layers, after the last EndPaint and before SwapBuffers.
  virtual void ScheduleOverlays(std::vector<DCLayerOverlay> overlays,
                                std::vector<gpu::SyncToken> sync_tokens,
                                base::OnceClosure on_finished) = 0;
  virtual void AddContextLostObserver(ContextLostObserver* observer) = 0;
  virtual void RemoveContextLostObserver(ContextLostObserver* observer) = 0;
  // Queues `callback` for the GPU thread behind `sync_tokens` and flushes without waiting.
  virtual void ScheduleGpuTaskForTesting(base::OnceClosure callback,
                                         std::vector<gpu::SyncToken> sync_tokens) = 0;
  virtual void PreserveChildSurfaceControls() = 0;
  // Sends the recorded work to the GPU thread without waiting; the verified token is released
  // once that work has run.
  virtual gpu::SyncToken Flush() = 0;
  // Where the renderer makes and destroys its render-pass backings.
  virtual gpu::SharedImageInterface* GetSharedImageInterface() = 0;
  virtual void OnObservingBeginFrameSourceChanged(bool observing) = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_SKIA_SKIA_OUTPUT_SURFACE_H_
