/*
 * Sets up the canvases a frame is drawn on and reads finished pixels back from them. The root pass
 * uses a canvas lent by the output device between BeginPaint and EndPaint; other passes use
 * bitmaps kept by pass id, bound through a temporary canvas. Whichever is bound becomes
 * current_canvas_; it is null when the device lends none, and drawing and copying then do nothing.
 * Draws wait on these canvases, so FinishDrawingFrame must drain them before it drops the locks
 * and filtered results they read.
 */
#include "loom/service/display/software/software_renderer.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "loom/service/display/output/output_surface.h"
#include "loom/service/display/output/output_surface_frame.h"
#include "loom/service/display/output/software_output_device.h"
#include "loom/service/display/resources/display_resource_provider_software.h"
#include "platform/base/time/monotonic_nanoseconds.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/copy_output/copy_output_sk_bitmap_result.h"
#include "platform/frame/copy_output/copy_output_util.h"
#include "platform/gfx/skia_conversions.h"
#include "platform/skia/ext/image_operations.h"
#include "platform/skia/sk_image_info.h"
#include "platform/skia/sk_pixmap.h"
#include "platform/skia/sk_surface_props.h"

namespace loom {
namespace {

// Quads wait and are drawn together in bands on the raster pool's threads: a client's drawing is
// this thread's CPU time and theirs on its draws.
int64_t DrawNanoseconds() { return base::ThreadCpuNanoseconds() + base::HelpersCpuNanoseconds(); }

// Whether the converter takes `pixels` in R, G, B, A order (else B, G, R, A), if it takes them
// as they lie: a read into a premultiplied bitmap changes no colour of these.
std::optional<bool> ConvertibleAsRGBA(const SkPixmap& pixels) {
  // Unpremultiplied pixels are refused because reading them into a premultiplied bitmap would
  // change their colour bytes, so converting them directly would give another result.
  if (pixels.alphaType() != kPremul_SkAlphaType && pixels.alphaType() != kOpaque_SkAlphaType)
    return std::nullopt;
  // False is an answer here, not a refusal: callers must test whether the optional holds a value
  // before they use the order inside it.
  if (pixels.colorType() == kBGRA_8888_SkColorType) return false;
  if (pixels.colorType() == kRGBA_8888_SkColorType) return true;
  return std::nullopt;
}

// Checks that each plane's stride can hold a row of an image `size` wide. Chroma has half the
// columns, rounded up so that an odd last column keeps its sample: a width of 5 needs 2 + 1 = 3
// chroma bytes per row, a width of 4 needs 2.
bool HoldsI420(const I420PlanesDestination& planes, const gfx::Size& size) {
  const int chroma_width = size.width() / 2 + size.width() % 2;
  return planes.y_stride >= size.width() && planes.u_stride >= chroma_width &&
         planes.v_stride >= chroma_width;
}

}  // namespace

SoftwareRenderer::SoftwareRenderer(const RendererSettings* settings,
                                   const DebugRendererSettings* debug_settings,
                                   OutputSurface* output_surface,
                                   DisplayResourceProviderSoftware* resource_provider,
                                   OverlayProcessorInterface* overlay_processor)
    : DirectRenderer(settings, debug_settings, output_surface, resource_provider,
                     overlay_processor),
      output_device_(output_surface->software_device()) {
  SetDrawClock(&DrawNanoseconds);
}

SoftwareRenderer::~SoftwareRenderer() { DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_); }

DisplayResourceProviderSoftware* SoftwareRenderer::resource_provider() const {
  return static_cast<DisplayResourceProviderSoftware*>(resource_provider_);
}

bool SoftwareRenderer::CanPartialSwap() { return true; }

bool SoftwareRenderer::FlippedFramebuffer() const { return false; }

void SoftwareRenderer::GenerateMipmap() {}

void SoftwareRenderer::EnsureScissorTestEnabled() { is_scissor_enabled_ = true; }

void SoftwareRenderer::EnsureScissorTestDisabled() { is_scissor_enabled_ = false; }

// Setting a rectangle also turns the scissor on, so no separate EnsureScissorTestEnabled call is
// needed.
void SoftwareRenderer::SetScissorTestRect(const gfx::Rect& scissor_rect) {
  is_scissor_enabled_ = true;
  scissor_rect_ = scissor_rect;
}

void SoftwareRenderer::DidChangeVisibility() {
  if (visible()) {
    output_surface_->EnsureBackbuffer();
  } else {
    output_surface_->DiscardBackbuffer();
  }
}

void SoftwareRenderer::BeginDrawingFrame() {
  TRACE_EVENT0("loom", "SoftwareRenderer::BeginDrawingFrame");
}

void SoftwareRenderer::FinishDrawingFrame() {
  TRACE_EVENT0("loom", "SoftwareRenderer::FinishDrawingFrame");
  // The device reads what was drawn, and the waiting draws read filtered results held until
  // the frame ends.
  if (root_canvas_) root_canvas_->setDeferDraws(false);
  current_framebuffer_canvas_.reset();
  current_canvas_ = nullptr;
  // These locks keep the images of textured quads readable, so they may go only after the canvases
  // above have finished with their waiting draws.
  held_locks_.clear();
  filtered_passes_.Clear();
  // A root canvas means that BeginPaint succeeded and EndPaint is still owed. The pointer is
  // cleared because the canvas belongs to the device and is only on loan for the frame.
  if (root_canvas_) {
    output_device_->EndPaint();
    root_canvas_ = nullptr;
  }
}

void SoftwareRenderer::FlushQueuedDraws() {
  if (current_canvas_) current_canvas_->flushDraws();
}

void SoftwareRenderer::SwapBuffers(SwapFrameData swap_frame_data) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT0("loom", "SoftwareRenderer::SwapBuffers");
  OutputSurfaceFrame output_frame;
  output_frame.latency_info = std::move(swap_frame_data.latency_info);
  output_frame.top_controls_visible_height_changed =
      swap_frame_data.top_controls_visible_height_changed;
  output_surface_->SwapBuffers(std::move(output_frame));
}

void SoftwareRenderer::BindFramebufferToOutputSurface() {
  current_framebuffer_canvas_.reset();
  root_canvas_ = output_device_->BeginPaint(current_frame().root_damage_rect);
  // A failed BeginPaint is closed at once, since FinishDrawingFrame calls EndPaint only when there
  // is a root canvas. Each BeginPaint thus gets one EndPaint.
  if (!root_canvas_) output_device_->EndPaint();
  // Quads are drawn as many small draws: they wait and are drawn together on several threads.
  if (root_canvas_) root_canvas_->setDeferDraws(true);
  // May be null, which is how the rest of the renderer learns that this pass has nowhere to draw.
  current_canvas_ = root_canvas_;
}

void SoftwareRenderer::BindFramebufferToTexture(AggregatedRenderPassId render_pass_id) {
  const SkBitmap* bitmap = RenderPassBitmap(render_pass_id);
  // The pass must have a backing by now; callers can ask IsRenderPassResourceAllocated first, as
  // an allocation can fail.
  CHECK(bitmap);
  // Passes read the root's pixels only through its canvas, but its waiting draws are drawn
  // before any other pass's.
  if (root_canvas_) root_canvas_->flushDraws();
  // The canvas draws into the pixels of the stored bitmap, so the content outlives the canvas and
  // can be shown by later quads. The assignment also destroys the canvas of the pass bound before.
  current_framebuffer_canvas_ =
      std::make_unique<SkCanvas>(*bitmap, skia::LegacyDisplayGlobals::GetSkSurfaceProps());
  current_framebuffer_canvas_->setDeferDraws(true);
  current_canvas_ = current_framebuffer_canvas_.get();
}

const SkBitmap* SoftwareRenderer::RenderPassBitmap(AggregatedRenderPassId render_pass_id) const {
  // The returned pointer aims into a flat_map, which keeps its entries in one sorted array. Adding
  // or releasing any backing may move them, so don't hold the pointer across either.
  auto it = render_pass_bitmaps_.find(render_pass_id);
  return it == render_pass_bitmaps_.end() ? nullptr : &it->second;
}

// What the frame did not admit is missing from `requirements`, so its bitmap goes too.
void SoftwareRenderer::UpdateRenderPassTextures(
    const AggregatedRenderPassList& render_passes_in_draw_order,
    const RenderPassRequirementsMap& requirements) {
  // The ids are gathered first because erasing from the map would invalidate the iterators of the
  // loop over it.
  std::vector<AggregatedRenderPassId> passes_to_delete;
  for (const auto& [id, bitmap] : render_pass_bitmaps_) {
    if (!FitsRequirements(bitmap, requirements, id)) passes_to_delete.push_back(id);
  }
  for (AggregatedRenderPassId id : passes_to_delete) ReleaseRenderPassBitmap(id);
}

// static
bool SoftwareRenderer::FitsRequirements(const SkBitmap& bitmap,
                                        const RenderPassRequirementsMap& requirements,
                                        AggregatedRenderPassId render_pass_id) {
  // A backing may be larger than needed but not smaller in either direction. One of 800x600 is
  // kept for a pass of 640x480 and dropped for one of 640x700, although that pass is narrower.
  auto it = requirements.find(render_pass_id);
  return it != requirements.end() && bitmap.width() >= it->second.size.width() &&
         bitmap.height() >= it->second.size.height();
}

void SoftwareRenderer::ReleaseRenderPassBitmap(AggregatedRenderPassId render_pass_id) {
  auto it = render_pass_bitmaps_.find(render_pass_id);
  if (it == render_pass_bitmaps_.end()) return;
  // Widened to 64 bits before multiplying, as the product of two large int sides can overflow an
  // int. It must be read before the erase destroys the bitmap.
  render_pass_pixels_ -= int64_t{it->second.width()} * it->second.height();
  render_pass_bitmaps_.erase(it);
}

bool SoftwareRenderer::AllocateRenderPassResourceIfNeeded(
    AggregatedRenderPassId render_pass_id, const RenderPassRequirements& requirements) {
  // An existing backing is never resized here. UpdateRenderPassTextures has to drop one that is
  // too small first, or the pass would keep it. True is returned only for a new backing, so false
  // covers both this case and a failed allocation.
  if (render_pass_bitmaps_.contains(render_pass_id)) return false;
  // Pass sizes come from clients, and the frame admitted only what each client's allowance
  // holds; a pass too large to allocate all the same is left without a backing, so it and the
  // quads that show it draw nothing.
  const int64_t pixels = requirements.size.GetArea();
  const SkImageInfo info =
      SkImageInfo::MakeN32Premul(requirements.size.width(), requirements.size.height());
  SkBitmap bitmap;
  if (!bitmap.tryAllocPixels(info)) return false;
  // Counted only once the allocation has succeeded, so that the total matches what
  // ReleaseRenderPassBitmap later subtracts.
  render_pass_pixels_ += pixels;
  render_pass_bitmaps_.emplace(render_pass_id, std::move(bitmap));
  return true;
}

bool SoftwareRenderer::IsRenderPassResourceAllocated(AggregatedRenderPassId render_pass_id) const {
  return render_pass_bitmaps_.contains(render_pass_id);
}

gfx::Size SoftwareRenderer::GetRenderPassBackingPixelSize(AggregatedRenderPassId render_pass_id) {
  const SkBitmap* bitmap = RenderPassBitmap(render_pass_id);
  CHECK(bitmap);
  // This is the real size of the bitmap, which can exceed what the current frame asked for,
  // because larger backings are reused.
  return gfx::Size(bitmap->width(), bitmap->height());
}

void SoftwareRenderer::CopyDrawnRenderPass(const copy_output::RenderPassGeometry& geometry,
                                           std::unique_ptr<CopyOutputRequest> request) {
  if (!current_canvas_) return;
  // The direct conversion is tried first as it needs no bitmap in between. When it returns false
  // it has written nothing, and the request takes the ordinary read-back below.
  if (ConvertIntoI420Destination(geometry, *request)) {
    request->SendResult(
        std::make_unique<CopyOutputI420DestinationResult>(geometry.result_selection));
    return;
  }
  SkBitmap bitmap = request->is_scaled()
                        ? ReadScaledBack(geometry, *request)
                        : ReadBack(geometry.result_selection, geometry.readback_offset);
  // An empty bitmap means that the pixels could not be read; the request then goes out of scope
  // without SendResult being called.
  if (bitmap.drawsNothing()) return;
  request->SendResult(std::make_unique<CopyOutputSkBitmapResult>(
      geometry.result_selection, std::move(bitmap), CurrentRenderPassColorSpace(),
      request->result_format()));
}

bool SoftwareRenderer::ConvertIntoI420Destination(const copy_output::RenderPassGeometry& geometry,
                                                  const CopyOutputRequest& request) {
  const std::optional<I420PlanesDestination>& planes = request.i420_destination();
  if (!planes || request.result_format() != CopyOutputResult::Format::I420_PLANES ||
      request.result_destination() != CopyOutputResult::Destination::kSystemMemory ||
      request.is_scaled()) {
    return false;
  }
  SkPixmap pixels;
  // The converter takes its source stride as an int, so a longer row is turned away before the
  // cast below could cut it short.
  if (!current_canvas_->peekPixels(&pixels) || !pixels.addr() ||
      pixels.rowBytes() > size_t{std::numeric_limits<int>::max()}) {
    return false;
  }
  const std::optional<bool> rgba = ConvertibleAsRGBA(pixels);
  const gfx::Rect source(geometry.readback_offset.x(), geometry.readback_offset.y(),
                         geometry.result_selection.width(), geometry.result_selection.height());
  // The source must lie wholly inside the canvas because the converter is given a bare pointer and
  // reads without clipping. In a 100x100 canvas, a 100x50 selection at offset (10, 10) would end
  // at column 110, so it is refused.
  if (!rgba || !gfx::Rect(pixels.width(), pixels.height()).Contains(source) ||
      !HoldsI420(*planes, source.size())) {
    return false;
  }
  copy_output::ConvertToBt709Yuv420(
      static_cast<const uint8_t*>(pixels.addr(source.x(), source.y())), int(pixels.rowBytes()),
      source.width(), source.height(), *rgba, planes->y, planes->y_stride, planes->u,
      planes->u_stride, planes->v, planes->v_stride, /*chroma_step=*/1);
  return true;
}

SkBitmap SoftwareRenderer::ReadBack(const gfx::Rect& selection, const gfx::Vector2d& offset) {
  SkBitmap bitmap;
  // The target is premultiplied N32 whatever the canvas holds; readPixels converts on the way.
  if (!bitmap.tryAllocPixels(SkImageInfo::MakeN32Premul(selection.width(), selection.height())) ||
      !current_canvas_->readPixels(bitmap, offset.x(), offset.y())) {
    return SkBitmap();
  }
  return bitmap;
}

SkBitmap SoftwareRenderer::ReadScaledBack(const copy_output::RenderPassGeometry& geometry,
                                          const CopyOutputRequest& request) {
  SkPixmap canvas_pixels;
  if (!current_canvas_->peekPixels(&canvas_pixels)) return SkBitmap();
  // Clamped to the canvas so that the pixmap built below covers only pixels that exist.
  const gfx::Rect sampling = gfx::IntersectRects(
      geometry.sampling_bounds, gfx::Rect(canvas_pixels.width(), canvas_pixels.height()));
  if (sampling.IsEmpty()) return SkBitmap();
  // A view into the canvas's own memory, not a copy. It keeps the canvas's row length, since its
  // rows are still that far apart however narrow the sampled part is.
  const SkPixmap sampled(canvas_pixels.info().makeWH(sampling.width(), sampling.height()),
                         canvas_pixels.addr(sampling.x(), sampling.y()), canvas_pixels.rowBytes());
  // Both axes must shrink for the cheaper filter. Going from (2, 2) to (1, 1) uses RESIZE_BETTER,
  // while (2, 2) to (1, 2) uses RESIZE_BEST because the vertical scale stays the same.
  const bool scales_down = request.scale_to().x() < request.scale_from().x() &&
                           request.scale_to().y() < request.scale_from().y();
  const gfx::Rect& selection = geometry.result_selection;
  // The sampled area is scaled to the full result bounds, but only the selection, given in result
  // coordinates, is produced.
  return skia::ImageOperations::Resize(
      sampled,
      scales_down ? skia::ImageOperations::RESIZE_BETTER : skia::ImageOperations::RESIZE_BEST,
      geometry.result_bounds.width(), geometry.result_bounds.height(),
      SkIRect::MakeXYWH(selection.x(), selection.y(), selection.width(), selection.height()));
}

}  // namespace loom
