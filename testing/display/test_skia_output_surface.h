#ifndef TESTING_DISPLAY_TEST_SKIA_OUTPUT_SURFACE_H_
#define TESTING_DISPLAY_TEST_SKIA_OUTPUT_SURFACE_H_

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "loom/service/display/output/output_surface_frame.h"
#include "platform/gpu/command_buffer/client/shared_image_interface.h"
#include "testing/display/fake_skia_output_surface.h"
#include "testing/skia/recording_canvas.h"

namespace loom {

// Shared images held in a map, with every create and destroy recorded.
class TestSharedImageInterface : public gpu::SharedImageInterface {
 public:
  struct Image {
    ResourceFormat format;
    gfx::Size size;
    gfx::ColorSpace color_space;
    uint32_t usage = 0;
  };

  gpu::Mailbox CreateSharedImage(ResourceFormat format, const gfx::Size& size,
                                 const gfx::ColorSpace& color_space, GrSurfaceOrigin surface_origin,
                                 SkAlphaType alpha_type, uint32_t usage,
                                 gpu::SurfaceHandle surface_handle) override;
  // Recorded as an RGBA_8888 image of the buffer's size.
  gpu::Mailbox CreateSharedImage(gfx::GpuMemoryBuffer* gpu_memory_buffer, gfx::BufferPlane plane,
                                 const gfx::ColorSpace& color_space, GrSurfaceOrigin surface_origin,
                                 SkAlphaType alpha_type, uint32_t usage) override;
  gpu::SyncToken GenerateUnverifiedSyncToken() override { return gpu::SyncToken(); }
  void DestroySharedImage(const gpu::SyncToken& sync_token, const gpu::Mailbox& mailbox) override;

  const std::map<gpu::Mailbox, Image>& images() const { return images_; }
  int created() const { return created_; }
  int destroyed() const { return destroyed_; }

 private:
  std::map<gpu::Mailbox, Image> images_;
  int created_ = 0;
  int destroyed_ = 0;
};

// A Skia output that hands out a recording canvas per paint (or the root canvas a test gives
// it), runs EndPaint closures at once as a finished GPU would, and logs the calls the renderer
// makes, in order. Resources are drawn from raster images a test gives per mailbox.
class TestSkiaOutputSurface : public FakeSkiaOutputSurface {
 public:
  struct YUVCall {
    size_t planes = 0;
    sk_sp<SkColorSpace> color_space;
    SkYUVAInfo::PlaneConfig plane_config = SkYUVAInfo::PlaneConfig::kUnknown;
    SkYUVAInfo::Subsampling subsampling = SkYUVAInfo::Subsampling::kUnknown;
  };
  struct OverlayCall {
    std::vector<DCLayerOverlay> overlays;
    std::vector<gpu::SyncToken> sync_tokens;
    bool has_closure = false;
  };

  TestSkiaOutputSurface();
  ~TestSkiaOutputSurface() override;

  Capabilities& mutable_capabilities() { return capabilities_; }
  // Draws the root pass on `canvas` instead of a recording canvas.
  void set_root_canvas(SkCanvas* canvas) { external_root_canvas_ = canvas; }
  // The image of every resource with this mailbox. A video plane's values are read from its
  // red channel (and green, for the second value of an interleaved plane).
  void SetImage(const gpu::Mailbox& mailbox, sk_sp<SkImage> image) { images_[mailbox] = image; }
  // Replays `buffer` (cleared to `clear_color` first, when given) instead of the image of the
  // resource with this mailbox, when its lock allows raw drawing.
  void SetPaintOps(const gpu::Mailbox& mailbox, const cc::PaintOpBuffer* buffer,
                   std::optional<SkColor4f> clear_color) {
    paint_ops_[mailbox] = {buffer, clear_color};
  }
  // Draws render passes on raster canvases, so that their images carry their pixels.
  void set_raster_render_passes(bool raster) { raster_render_passes_ = raster; }
  const std::vector<YUVCall>& yuv_calls() const { return yuv_calls_; }
  const std::vector<OverlayCall>& overlay_calls() const { return overlay_calls_; }
  // How each context asked for an image was to be read, in order.
  struct ImageRequest {
    gpu::Mailbox mailbox;
    SkAlphaType alpha_type;
    GrSurfaceOrigin origin;
  };
  const std::vector<ImageRequest>& image_requests() const { return image_requests_; }

  // Keeps EndPaint closures until RunPendingClosures instead of running them at once.
  void set_hold_end_paint_closures(bool hold) { hold_closures_ = hold; }
  void RunPendingClosures();

  // "BeginPaintCurrentFrame", "BeginPaintRenderPass <id>", "EndPaint" or "EndPaint+closure",
  // "Flush", "SwapBuffers", "SwapBuffersSkipped", "RemoveRenderPassResource", "CopyOutput <id>",
  // "ScheduleOutputSurfaceAsOverlay", "ScheduleOverlays".
  const std::vector<std::string>& log() const { return log_; }
  void ClearLog() { log_.clear(); }
  // The recording canvases handed out, oldest first.
  const std::vector<std::unique_ptr<RecordingCanvas>>& canvases() const { return canvases_; }
  const std::vector<OutputSurfaceFrame>& swapped_frames() const { return swapped_frames_; }
  const std::vector<gfx::Rect>& skipped_damage() const { return skipped_damage_; }
  const std::vector<std::vector<AggregatedRenderPassId>>& removed_passes() const {
    return removed_passes_;
  }
  const std::vector<gpu::Mailbox>& copy_mailboxes() const { return copy_mailboxes_; }
  TestSharedImageInterface* shared_images() { return &shared_images_; }
  // The token the next Flush returns; each flush releases a new one.
  uint64_t flushes() const { return flushes_; }

  // ExternalUseClient:
  std::unique_ptr<ImageContext> CreateImageContext(const gpu::MailboxHolder& holder,
                                                   const gfx::Size& size, ResourceFormat format,
                                                   bool maybe_concurrent_reads,
                                                   const std::optional<gpu::VulkanYCbCrInfo>& ycbcr,
                                                   sk_sp<SkColorSpace> color_space,
                                                   bool raw_draw_if_possible) override;
  gpu::SyncToken ReleaseImageContexts(
      std::vector<std::unique_ptr<ImageContext>> image_contexts) override;

  // SkiaOutputSurface:
  void SwapBuffers(OutputSurfaceFrame frame) override;
  SkCanvas* BeginPaintCurrentFrame() override;
  void MakePromiseSkImage(ImageContext* image_context) override;
  // An image of the planes' values: Y in red, U in green, V in blue (an identity YUV image).
  sk_sp<SkImage> MakePromiseSkImageFromYUV(const std::vector<ImageContext*>& contexts,
                                           sk_sp<SkColorSpace> image_color_space,
                                           SkYUVAInfo::PlaneConfig plane_config,
                                           SkYUVAInfo::Subsampling subsampling) override;
  sk_sp<SkImage> MakePromiseSkImageFromRenderPass(const AggregatedRenderPassId& id,
                                                  const gfx::Size& size, ResourceFormat format,
                                                  bool mipmap, sk_sp<SkColorSpace> color_space,
                                                  const gpu::Mailbox& mailbox) override;
  void ScheduleOverlays(std::vector<DCLayerOverlay> overlays,
                        std::vector<gpu::SyncToken> sync_tokens,
                        base::OnceClosure on_finished) override;
  void SwapBuffersSkipped(gfx::Rect root_pass_damage) override;
  void ScheduleOutputSurfaceAsOverlay(
      OverlayProcessorInterface::OutputSurfaceOverlayPlane output_surface_plane) override;
  SkCanvas* BeginPaintRenderPass(const AggregatedRenderPassId& id, const gfx::Size& size,
                                 ResourceFormat format, bool mipmap,
                                 sk_sp<SkColorSpace> color_space,
                                 const gpu::Mailbox& mailbox) override;
  void EndPaint(base::OnceClosure on_finished) override;
  void RemoveRenderPassResource(std::vector<AggregatedRenderPassId> ids) override;
  void CopyOutput(AggregatedRenderPassId id, const copy_output::RenderPassGeometry& geometry,
                  const gfx::ColorSpace& color_space, std::unique_ptr<CopyOutputRequest> request,
                  const gpu::Mailbox& mailbox) override;
  gpu::SyncToken Flush() override;
  gpu::SharedImageInterface* GetSharedImageInterface() override { return &shared_images_; }

 private:
  SkCanvas* NewRecordingCanvas(const gfx::Size& size);

  struct RasterPass {
    SkBitmap bitmap;
    std::unique_ptr<SkCanvas> canvas;
  };

  SkCanvas* external_root_canvas_ = nullptr;
  struct PaintOps {
    const cc::PaintOpBuffer* buffer = nullptr;
    std::optional<SkColor4f> clear_color;
  };

  std::map<gpu::Mailbox, sk_sp<SkImage>> images_;
  std::map<gpu::Mailbox, PaintOps> paint_ops_;
  // Contexts of locks that allow raw drawing.
  std::set<const ImageContext*> raw_draw_contexts_;
  bool raster_render_passes_ = false;
  std::map<AggregatedRenderPassId, RasterPass> raster_passes_;
  std::vector<YUVCall> yuv_calls_;
  std::vector<OverlayCall> overlay_calls_;
  std::vector<ImageRequest> image_requests_;
  bool hold_closures_ = false;
  std::vector<base::OnceClosure> pending_closures_;
  std::vector<std::string> log_;
  std::vector<std::unique_ptr<RecordingCanvas>> canvases_;
  std::vector<OutputSurfaceFrame> swapped_frames_;
  std::vector<gfx::Rect> skipped_damage_;
  std::vector<std::vector<AggregatedRenderPassId>> removed_passes_;
  std::vector<gpu::Mailbox> copy_mailboxes_;
  TestSharedImageInterface shared_images_;
  uint64_t flushes_ = 0;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_TEST_SKIA_OUTPUT_SURFACE_H_
