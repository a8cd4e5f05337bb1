/*
 * Records a frame pass by pass on canvases borrowed from the output surface and ties the release
 * of resources to GPU progress. Binding a framebuffer picks the canvas, and FinishDrawingQuadList
 * ends its recording; other passes are flushed at once, while the root's work leaves with
 * SwapBuffers or SwapBuffersSkipped, after FinishDrawingFrame has scheduled the overlays.
 * Resources come free in two ways: the lock set is unlocked with the token of each flush, and a
 * read-lock fence is signalled by a closure passed to EndPaint. Render-pass backings outlive the
 * frame and are reused while they still fit.
 */
#include "loom/service/display/skia/skia_renderer.h"

#include <utility>
#include <vector>

#include "loom/service/display/output/output_surface_frame.h"
#include "loom/service/display/skia/skia_output_surface.h"
#include "loom/service/display/skia/skia_renderer_image_batch.h"
#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/settings/display_features.h"
#include "platform/gfx/skia_conversions.h"
#include "platform/gpu/command_buffer/client/shared_image_interface.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "platform/skia/gr_types.h"

namespace loom {

// The stand-in Skia knows only sRGB; other spaces are drawn unmanaged.
sk_sp<SkColorSpace> SkiaRenderer::ToSkColorSpace(const gfx::ColorSpace& color_space) {
  return color_space == gfx::ColorSpace::CreateSRGB() ? SkColorSpace::MakeSRGB() : nullptr;
}

SkiaRenderer::FrameReadLockFence::FrameReadLockFence() = default;
SkiaRenderer::FrameReadLockFence::~FrameReadLockFence() = default;

// Only notes that the fence was asked for; it passes later, through Signal().
void SkiaRenderer::FrameReadLockFence::Set() { set_ = true; }

// Polls without blocking. The event resets only by hand, so a fence that has passed stays passed.
bool SkiaRenderer::FrameReadLockFence::HasPassed() { return event_.IsSignaled(); }

SkiaRenderer::SkiaRenderer(const RendererSettings* settings,
                           const DebugRendererSettings* debug_settings,
                           OutputSurface* output_surface,
                           DisplayResourceProviderSkia* resource_provider,
                           OverlayProcessorInterface* overlay_processor,
                           SkiaOutputSurface* skia_output_surface)
    : DirectRenderer(settings, debug_settings, output_surface, resource_provider,
                     overlay_processor),
      batch_(std::make_unique<SkiaImageBatch>()),
      skia_output_surface_(skia_output_surface),
      resource_provider_skia_(resource_provider),
      is_using_raw_draw_(features::IsUsingRawDraw()) {
  lock_set_for_external_use_.emplace(resource_provider_skia_, skia_output_surface_);
  // MakeFrameFinishedClosure reads the current fence without a null check, so there has to be one
  // from construction on.
  InstallNewReadLockFence();
}

SkiaRenderer::~SkiaRenderer() { DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_); }

void SkiaRenderer::InstallNewReadLockFence() {
  current_frame_resource_fence_ = base::MakeRefCounted<FrameReadLockFence>();
  resource_provider_skia_->SetReadLockFence(current_frame_resource_fence_);
}

bool SkiaRenderer::IsDrawingRootPass() const {
  return current_frame().current_render_pass == current_frame().root_render_pass;
}

void SkiaRenderer::FlushOutputSurface() {
  lock_set_for_external_use_->UnlockResources(skia_output_surface_->Flush());
}

bool SkiaRenderer::CanPartialSwap() {
  return output_surface_->capabilities().supports_post_sub_buffer;
}

void SkiaRenderer::UpdateRenderPassTextures(
    const AggregatedRenderPassList& render_passes_in_draw_order,
    const RenderPassRequirementsMap& requirements) {
  // Ids are gathered first because DestroyRenderPassBackings erases from the map this loop walks.
  std::vector<AggregatedRenderPassId> condemned;
  for (const auto& [id, backing] : render_pass_backings_) {
    // A backing may be larger than needed but not smaller in either direction: 256x256 serves a
    // pass of 200x100, while one of 300x100 condemns it. Mipmaps nobody needs any more are no
    // reason to replace it.
    auto it = requirements.find(id);
    if (it == requirements.end() || backing.size.width() < it->second.size.width() ||
        backing.size.height() < it->second.size.height() ||
        (it->second.generate_mipmap && !backing.generate_mipmap)) {
      condemned.push_back(id);
    }
  }
  if (!condemned.empty()) DestroyRenderPassBackings(std::move(condemned));
}

void SkiaRenderer::DestroyRenderPassBackings(std::vector<AggregatedRenderPassId> ids) {
  gpu::SharedImageInterface* shared_images = skia_output_surface_->GetSharedImageInterface();
  for (AggregatedRenderPassId id : ids) {
    auto it = render_pass_backings_.find(id);
    shared_images->DestroySharedImage(gpu::SyncToken(), it->second.mailbox);
    render_pass_backings_.erase(it);
  }
  // Comes after the loop, both because the shared images must be gone by then and because the move
  // empties `ids`.
  skia_output_surface_->RemoveRenderPassResource(std::move(ids));
}

// Returns true only when a new backing was made, whose contents are not yet drawn. Size and
// mipmaps are not compared here, as UpdateRenderPassTextures drops the backings that fall short.
bool SkiaRenderer::AllocateRenderPassResourceIfNeeded(AggregatedRenderPassId render_pass_id,
                                                      const RenderPassRequirements& requirements) {
  const gfx::ColorSpace color_space = CurrentRenderPassColorSpace();
  // HDR values can go beyond 1.0, which 8-bit normalised channels cannot hold, hence the
  // half-float format.
  const ResourceFormat format = color_space.IsHDR() ? RGBA_F16 : BGRA_8888;
  auto it = render_pass_backings_.find(render_pass_id);
  if (it != render_pass_backings_.end()) {
    // The pass draws in its space of this frame, and its backing is read as being in the space
    // it was made for: a backing made for another is replaced.
    if (it->second.color_space == color_space && it->second.format == format) return false;
    // The old entry must go before the emplace below, which would leave an existing key untouched
    // and lose the new mailbox. `it` is invalid from here on.
    DestroyRenderPassBackings({render_pass_id});
  }
  uint32_t usage = gpu::SHARED_IMAGE_USAGE_DISPLAY;
  if (requirements.generate_mipmap) usage |= gpu::SHARED_IMAGE_USAGE_MIPMAP;
  const gpu::Mailbox mailbox = skia_output_surface_->GetSharedImageInterface()->CreateSharedImage(
      format, requirements.size, color_space, kTopLeft_GrSurfaceOrigin, kPremul_SkAlphaType, usage,
      gpu::kNullSurfaceHandle);
  render_pass_backings_.emplace(render_pass_id,
                                RenderPassBacking{requirements.size, requirements.generate_mipmap,
                                                  color_space, format, mailbox});
  return true;
}

bool SkiaRenderer::IsRenderPassResourceAllocated(AggregatedRenderPassId render_pass_id) const {
  return render_pass_backings_.find(render_pass_id) != render_pass_backings_.end();
}

// This may exceed the size the pass asked for in this frame, since larger backings are reused.
gfx::Size SkiaRenderer::GetRenderPassBackingPixelSize(AggregatedRenderPassId render_pass_id) {
  auto it = render_pass_backings_.find(render_pass_id);
  CHECK(it != render_pass_backings_.end());
  return it->second.size;
}

void SkiaRenderer::BindFramebufferToOutputSurface() {
  root_canvas_ = skia_output_surface_->BeginPaintCurrentFrame();
  current_canvas_ = root_canvas_;
  // Made once per root binding and kept until FinishDrawingFrame clears it.
  root_content_color_filter_ = MakeRootContentColorFilter();
}

void SkiaRenderer::BindFramebufferToTexture(AggregatedRenderPassId render_pass_id) {
  auto it = render_pass_backings_.find(render_pass_id);
  CHECK(it != render_pass_backings_.end());
  const RenderPassBacking& backing = it->second;
  current_canvas_ = skia_output_surface_->BeginPaintRenderPass(
      render_pass_id, backing.size, backing.format, backing.generate_mipmap,
      ToSkColorSpace(backing.color_space), backing.mailbox);
}

// Also turns the scissor on, so no separate EnsureScissorTestEnabled call is needed.
void SkiaRenderer::SetScissorTestRect(const gfx::Rect& scissor_rect) {
  is_scissor_enabled_ = true;
  scissor_rect_ = scissor_rect;
}

void SkiaRenderer::BeginDrawingFrame() {
  TRACE_EVENT0("loom", "SkiaRenderer::BeginDrawingFrame");
  conversion_allowance_.NextFrame();
  drew_stand_ins_ = false;
}

void SkiaRenderer::FinishDrawingQuadList() {
  TRACE_EVENT0("loom", "SkiaRenderer::FinishDrawingQuadList");
  // Without a canvas there is no recording to end, so EndPaint and the flush are both skipped.
  if (!current_canvas_) return;
  // Batched images are not on the canvas yet; they have to reach it before the ink and before the
  // recording ends.
  if (!batch_->empty()) FlushBatchedQuads();
  // Ink lies above everything else of the root pass.
  if (IsDrawingRootPass() && UsingSkiaForDelegatedInk()) DrawDelegatedInkTrail();
  skia_output_surface_->SetPaintOwners(PassDrawTimes());
  skia_output_surface_->EndPaint(MakeFrameFinishedClosure());
  // The root is left out because its overlays and swap are still to come; SwapBuffers or
  // SwapBuffersSkipped flushes it.
  if (!IsDrawingRootPass()) FlushOutputSurface();
}

base::OnceClosure SkiaRenderer::MakeFrameFinishedClosure() {
  if (!current_frame_resource_fence_->is_set()) return base::OnceClosure();
  // The closure holds its own reference, which keeps this fence alive until it is signalled even
  // after the member moves on to the next one.
  base::OnceClosure on_finished =
      base::BindOnce([](base::scoped_refptr<FrameReadLockFence> fence) { fence->Signal(); },
                     current_frame_resource_fence_);
  // Resources locked from now on belong to later work and need an unsignalled fence; with the old
  // one they would seem free once the earlier recording had run.
  InstallNewReadLockFence();
  return on_finished;
}

void SkiaRenderer::FinishDrawingFrame() {
  TRACE_EVENT0("loom", "SkiaRenderer::FinishDrawingFrame");
  // The canvases are valid only until EndPaint, so the pointers are dropped here rather than left
  // dangling between frames.
  root_canvas_ = nullptr;
  current_canvas_ = nullptr;
  root_content_color_filter_ = nullptr;
  filtered_passes_.Clear();
  // Kept for the swap that follows, which clips it to the surface and then clears it.
  swap_buffer_rect_ = current_frame().root_damage_rect;
  if (current_frame().output_surface_plane) {
    skia_output_surface_->ScheduleOutputSurfaceAsOverlay(*current_frame().output_surface_plane);
  }
  ScheduleOverlays();
  ++frame_count_;
}

void SkiaRenderer::SwapBuffers(SwapFrameData swap_frame_data) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT0("loom,benchmark", "SkiaRenderer::SwapBuffers");
  OutputSurfaceFrame output_frame;
  output_frame.latency_info = std::move(swap_frame_data.latency_info);
  output_frame.top_controls_visible_height_changed =
      swap_frame_data.top_controls_visible_height_changed;
  output_frame.size = surface_size_for_swap_buffers();
  if (use_partial_swap()) {
    // Damage may reach past the surface: on one of 800x600, a 200x200 rectangle at (700, 500) is
    // cut to 100x100.
    swap_buffer_rect_.Intersect(gfx::Rect(output_frame.size));
    output_frame.partial_swap_rect = swap_buffer_rect_;
  } else if (swap_buffer_rect_.IsEmpty() && allow_empty_swap()) {
    output_frame.partial_swap_rect = gfx::Rect();
  }
  // When Skia draws the trail, FinishDrawingQuadList has already put it in the root pass, so the
  // metadata is not sent along as well.
  if (delegated_ink_handler_ && !UsingSkiaForDelegatedInk()) {
    output_frame.delegated_ink_metadata = delegated_ink_handler_->TakeMetadataForPlatform();
  }
  skia_output_surface_->SwapBuffers(std::move(output_frame));
  swap_buffer_rect_ = gfx::Rect();
  // Flushing after the swap call puts the unlocking token behind the root's recorded work.
  FlushOutputSurface();
}

void SkiaRenderer::SwapBuffersSkipped() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  gfx::Rect root_pass_damage(surface_size_for_swap_buffers());
  if (use_partial_swap()) root_pass_damage.Intersect(swap_buffer_rect_);
  // The deque runs oldest first, so the back entry belongs to the frame drawn last; the entries
  // before it still wait for their swaps to complete and must stay.
  if (!pending_overlay_locks_.empty()) pending_overlay_locks_.pop_back();
  skia_output_surface_->SwapBuffersSkipped(root_pass_damage);
  swap_buffer_rect_ = gfx::Rect();
  FlushOutputSurface();
}

void SkiaRenderer::DidReceiveReleasedOverlays(const std::vector<gpu::Mailbox>& released_overlays) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
}

bool SkiaRenderer::FlippedFramebuffer() const { return false; }

// Brings back the last rectangle given to SetScissorTestRect, which disabling leaves in place.
void SkiaRenderer::EnsureScissorTestEnabled() { is_scissor_enabled_ = true; }

void SkiaRenderer::EnsureScissorTestDisabled() { is_scissor_enabled_ = false; }

void SkiaRenderer::DidChangeVisibility() {
  if (visible()) {
    output_surface_->EnsureBackbuffer();
  } else {
    output_surface_->DiscardBackbuffer();
  }
}

void SkiaRenderer::CopyDrawnRenderPass(const copy_output::RenderPassGeometry& geometry,
                                       std::unique_ptr<CopyOutputRequest> request) {
  TRACE_EVENT0("loom", "SkiaRenderer::CopyDrawnRenderPass");
  AggregatedRenderPassId id;
  gpu::Mailbox mailbox;
  // For the root pass the id and mailbox keep their defaults, which is how CopyOutput tells it
  // from a pass with a backing.
  if (!IsDrawingRootPass()) {
    id = current_frame().current_render_pass->id;
    mailbox = render_pass_backings_.at(id).mailbox;
  }
  skia_output_surface_->CopyOutput(id, geometry, CurrentRenderPassColorSpace(), std::move(request),
                                   mailbox);
}

// Nothing is left to do: BindFramebufferToTexture already passes the backing's mipmap flag to the
// output surface.
void SkiaRenderer::GenerateMipmap() {}

}  // namespace loom
