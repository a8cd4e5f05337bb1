/*
 * Stands in for the GPU side of the Skia renderer, recording what the renderer asks for and
 * drawing with raster images on the CPU. A lock creates an image context, MakePromiseSkImage fills
 * it from the image or paint ops registered for its mailbox, and releasing it drops its raw-draw
 * mark. Paints get either recording canvases or, for render passes in raster mode, bitmaps kept by
 * pass id that later serve as the pass's image. Paint, overlay, copy, flush and swap calls add to
 * one log, so tests can check their order across kinds.
 */
#include "testing/display/test_skia_output_surface.h"

#include <utility>

#include "platform/gpu/command_buffer_id.h"
#include "platform/skia/sk_pixmap.h"

namespace loom {

gpu::Mailbox TestSharedImageInterface::CreateSharedImage(ResourceFormat format,
                                                         const gfx::Size& size,
                                                         const gfx::ColorSpace& color_space,
                                                         GrSurfaceOrigin surface_origin,
                                                         SkAlphaType alpha_type, uint32_t usage,
                                                         gpu::SurfaceHandle surface_handle) {
  const gpu::Mailbox mailbox = gpu::Mailbox::GenerateForSharedImage();
  images_[mailbox] = Image{format, size, color_space, usage};
  // Counts creations in total and does not fall on destruction; the size of `images_` gives the
  // images still alive.
  ++created_;
  return mailbox;
}

gpu::Mailbox TestSharedImageInterface::CreateSharedImage(gfx::GpuMemoryBuffer* gpu_memory_buffer,
                                                         gfx::BufferPlane plane,
                                                         const gfx::ColorSpace& color_space,
                                                         GrSurfaceOrigin surface_origin,
                                                         SkAlphaType alpha_type, uint32_t usage) {
  // The other overload does the recording, so a buffer-backed image is counted once.
  return CreateSharedImage(RGBA_8888, gpu_memory_buffer->GetSize(), color_space, surface_origin,
                           alpha_type, usage, gpu::kNullSurfaceHandle);
}

void TestSharedImageInterface::DestroySharedImage(const gpu::SyncToken& sync_token,
                                                  const gpu::Mailbox& mailbox) {
  images_.erase(mailbox);
  // Counts calls, even one whose mailbox is not in the map. The sync token is not waited on.
  ++destroyed_;
}

TestSkiaOutputSurface::TestSkiaOutputSurface() = default;
TestSkiaOutputSurface::~TestSkiaOutputSurface() = default;

void TestSkiaOutputSurface::RunPendingClosures() {
  // Closures run in the order of their EndPaint calls. Running one consumes it, so the list is
  // emptied afterwards.
  for (base::OnceClosure& closure : pending_closures_) std::move(closure).Run();
  pending_closures_.clear();
}

SkCanvas* TestSkiaOutputSurface::NewRecordingCanvas(const gfx::Size& size) {
  // The canvases are held by pointer, so one handed out earlier stays valid when the vector grows.
  canvases_.push_back(std::make_unique<RecordingCanvas>(size.width(), size.height()));
  return canvases_.back().get();
}

void TestSkiaOutputSurface::SwapBuffers(OutputSurfaceFrame frame) {
  log_.push_back("SwapBuffers");
  swapped_frames_.push_back(std::move(frame));
}

SkCanvas* TestSkiaOutputSurface::BeginPaintCurrentFrame() {
  log_.push_back("BeginPaintCurrentFrame");
  // A canvas supplied by the test is not added to `canvases_`. Otherwise the root canvas is
  // 1000x1000 whatever the viewport, so its size says nothing about the frame.
  if (external_root_canvas_) return external_root_canvas_;
  return NewRecordingCanvas(gfx::Size(1000, 1000));
}

void TestSkiaOutputSurface::SwapBuffersSkipped(gfx::Rect root_pass_damage) {
  log_.push_back("SwapBuffersSkipped");
  skipped_damage_.push_back(root_pass_damage);
}

void TestSkiaOutputSurface::ScheduleOutputSurfaceAsOverlay(
    OverlayProcessorInterface::OutputSurfaceOverlayPlane output_surface_plane) {
  log_.push_back("ScheduleOutputSurfaceAsOverlay");
}

SkCanvas* TestSkiaOutputSurface::BeginPaintRenderPass(const AggregatedRenderPassId& id,
                                                      const gfx::Size& size, ResourceFormat format,
                                                      bool mipmap, sk_sp<SkColorSpace> color_space,
                                                      const gpu::Mailbox& mailbox) {
  log_.push_back("BeginPaintRenderPass " + std::to_string(id.GetUnsafeValue()));
  if (!raster_render_passes_) return NewRecordingCanvas(size);
  RasterPass& pass = raster_passes_[id];
  // A pass drawn again at the same size keeps its bitmap and pixels, so a partial redraw leaves
  // the rest as it was. A new entry has a 0x0 bitmap and is therefore allocated here for any
  // non-empty size.
  if (pass.bitmap.width() != size.width() || pass.bitmap.height() != size.height()) {
    if (!pass.bitmap.tryAllocN32Pixels(size.width(), size.height())) return nullptr;
    // Freshly allocated pixels are uninitialised, so they are cleared before anything blends onto
    // them.
    pass.bitmap.eraseColor(SK_ColorTRANSPARENT);
  }
  // A new canvas starts without the matrix and clip left by the previous paint. It replaces the
  // pass's former canvas, whose pointer is then no longer valid.
  pass.canvas = std::make_unique<SkCanvas>(pass.bitmap);
  return pass.canvas.get();
}

std::unique_ptr<ExternalUseClient::ImageContext> TestSkiaOutputSurface::CreateImageContext(
    const gpu::MailboxHolder& holder, const gfx::Size& size, ResourceFormat format,
    bool maybe_concurrent_reads, const std::optional<gpu::VulkanYCbCrInfo>& ycbcr,
    sk_sp<SkColorSpace> color_space, bool raw_draw_if_possible) {
  auto context =
      std::make_unique<ImageContext>(holder, size, format, ycbcr, std::move(color_space));
  // The context itself has no field for this permission, so it is remembered by address until
  // ReleaseImageContexts.
  if (raw_draw_if_possible) raw_draw_contexts_.insert(context.get());
  return context;
}

gpu::SyncToken TestSkiaOutputSurface::ReleaseImageContexts(
    std::vector<std::unique_ptr<ImageContext>> image_contexts) {
  // Must happen before the contexts are freed with the argument: a later context at the same
  // address would otherwise count as allowing raw drawing.
  for (const auto& context : image_contexts) raw_draw_contexts_.erase(context.get());
  return gpu::SyncToken();
}

void TestSkiaOutputSurface::MakePromiseSkImage(ImageContext* image_context) {
  // A context that is already filled is left alone and not recorded again, so repeated use of one
  // lock gives one request.
  if (image_context->image() || image_context->paint_op_buffer()) return;
  // Recorded before the lookups, so a request shows up even when the test registered nothing for
  // the mailbox.
  image_requests_.push_back({image_context->mailbox_holder().mailbox, image_context->alpha_type(),
                             image_context->origin()});
  auto ops = paint_ops_.find(image_context->mailbox_holder().mailbox);
  // Paint ops win over an image with the same mailbox, but only for a context that allows raw
  // drawing; others fall through to the image.
  if (ops != paint_ops_.end() && raw_draw_contexts_.contains(image_context)) {
    image_context->set_paint_op_buffer(ops->second.buffer);
    image_context->set_clear_color(ops->second.clear_color);
    return;
  }
  auto it = images_.find(image_context->mailbox_holder().mailbox);
  // The context stays without an image, which is how a resource without pixels behaves.
  if (it == images_.end()) return;
  image_context->SetImage(it->second, GrBackendFormat());
}

namespace {

// The plane's value at a pixel of the whole image, read from `channel` (0 red, 1 green).
uint8_t PlaneValue(const SkPixmap& plane, const SkISize& image, int x, int y, int channel) {
  // Nearest sample, rounded down, which stretches a smaller chroma plane over the image: with a
  // plane 2 wide and an image 4 wide, x = 3 reads column 3 * 2 / 4 = 1.
  const SkColor color =
      plane.getColor(x * plane.width() / image.fWidth, y * plane.height() / image.fHeight);
  return static_cast<uint8_t>(channel == 0 ? SkColorGetR(color) : SkColorGetG(color));
}

}  // namespace

sk_sp<SkImage> TestSkiaOutputSurface::MakePromiseSkImageFromYUV(
    const std::vector<ImageContext*>& contexts, sk_sp<SkColorSpace> image_color_space,
    SkYUVAInfo::PlaneConfig plane_config, SkYUVAInfo::Subsampling subsampling) {
  // Recorded first, so calls that return null below are logged too.
  yuv_calls_.push_back({contexts.size(), image_color_space, plane_config, subsampling});
  std::vector<SkPixmap> planes;
  for (ImageContext* context : contexts) {
    auto it = images_.find(context->mailbox_holder().mailbox);
    if (it == images_.end()) return nullptr;
    SkPixmap pixmap;
    // Needs images whose pixels are in CPU memory. The pixmap only points at them; `images_` keeps
    // them alive meanwhile.
    if (!it->second->peekPixels(&pixmap)) return nullptr;
    planes.push_back(pixmap);
  }
  // Interleaved layouts hold U and V in plane 1. Any other layout is read as separate U and V in
  // planes 1 and 2, so it needs at least three contexts.
  const bool interleaved = plane_config == SkYUVAInfo::PlaneConfig::kY_UV ||
                           plane_config == SkYUVAInfo::PlaneConfig::kY_UV_A;
  const bool has_alpha = plane_config == SkYUVAInfo::PlaneConfig::kY_UV_A ||
                         plane_config == SkYUVAInfo::PlaneConfig::kY_U_V_A;
  // The luma plane sets the size of the result.
  const SkISize size = planes[0].dimensions();
  SkBitmap bitmap;
  if (!bitmap.tryAllocN32Pixels(size.fWidth, size.fHeight)) return nullptr;
  for (int y = 0; y < size.fHeight; ++y) {
    for (int x = 0; x < size.fWidth; ++x) {
      const uint8_t luma = PlaneValue(planes[0], size, x, y, 0);
      const uint8_t u = PlaneValue(planes[1], size, x, y, 0);
      const uint8_t v =
          interleaved ? PlaneValue(planes[1], size, x, y, 1) : PlaneValue(planes[2], size, x, y, 0);
      // Alpha is the last plane in both layouts that have it, and is read from red like the
      // others.
      const uint8_t alpha = has_alpha ? PlaneValue(planes.back(), size, x, y, 0) : 0xFF;
      *bitmap.getAddr32(x, y) = SkPreMultiplyColor(SkColorSetARGB(alpha, luma, u, v));
    }
  }
  // An immutable bitmap lets the image share its pixels instead of copying them.
  bitmap.setImmutable();
  return SkImage::MakeFromBitmap(bitmap);
}

sk_sp<SkImage> TestSkiaOutputSurface::MakePromiseSkImageFromRenderPass(
    const AggregatedRenderPassId& id, const gfx::Size& size, ResourceFormat format, bool mipmap,
    sk_sp<SkColorSpace> color_space, const gpu::Mailbox& mailbox) {
  auto it = raster_passes_.find(id);
  // The pass bitmap stays mutable, so the image is a copy of the pass as painted so far, and the
  // pass has to be painted first. The id alone selects it; `size` matters only for the blank image
  // below.
  if (it != raster_passes_.end()) return SkImage::MakeFromBitmap(it->second.bitmap);
  SkBitmap bitmap;
  if (!bitmap.tryAllocN32Pixels(size.width(), size.height())) return nullptr;
  bitmap.eraseColor(SK_ColorTRANSPARENT);
  return SkImage::MakeFromBitmap(bitmap);
}

void TestSkiaOutputSurface::ScheduleOverlays(std::vector<DCLayerOverlay> overlays,
                                             std::vector<gpu::SyncToken> sync_tokens,
                                             base::OnceClosure on_finished) {
  log_.push_back("ScheduleOverlays");
  overlay_calls_.push_back({std::move(overlays), std::move(sync_tokens), !on_finished.is_null()});
  // Runs at once even while EndPaint closures are being held. The record above notes whether there
  // was a closure before this consumes it.
  if (on_finished) std::move(on_finished).Run();
}

void TestSkiaOutputSurface::EndPaint(base::OnceClosure on_finished) {
  log_.push_back(on_finished ? "EndPaint+closure" : "EndPaint");
  if (!on_finished) return;
  // Holding lets a test look at the state between the end of a paint and its completion.
  if (hold_closures_) {
    pending_closures_.push_back(std::move(on_finished));
  } else {
    std::move(on_finished).Run();
  }
}

void TestSkiaOutputSurface::RemoveRenderPassResource(std::vector<AggregatedRenderPassId> ids) {
  log_.push_back("RemoveRenderPassResource");
  // Only the ids are recorded; a raster pass keeps its bitmap in `raster_passes_`.
  removed_passes_.push_back(std::move(ids));
}

void TestSkiaOutputSurface::CopyOutput(AggregatedRenderPassId id,
                                       const copy_output::RenderPassGeometry& geometry,
                                       const gfx::ColorSpace& color_space,
                                       std::unique_ptr<CopyOutputRequest> request,
                                       const gpu::Mailbox& mailbox) {
  // The request is not answered with pixels here; only the pass id and the mailbox are kept.
  log_.push_back("CopyOutput " + std::to_string(id.GetUnsafeValue()));
  copy_mailboxes_.push_back(mailbox);
}

gpu::SyncToken TestSkiaOutputSurface::Flush() {
  log_.push_back("Flush");
  // The first flush releases 1, the second 2, so `flushes_` afterwards equals the release count of
  // the latest token.
  gpu::SyncToken token(gpu::CommandBufferNamespace::kInProcess,
                       gpu::CommandBufferId::FromUnsafeValue(1), ++flushes_);
  token.SetVerifyFlush();
  return token;
}

}  // namespace loom
