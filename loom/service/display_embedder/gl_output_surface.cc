/*
 * Translates the display's calls into commands on the context provider's GL and support
 * interfaces, and routes swap completions and presentation feedback back to the client. Reshape
 * records the size from which SwapBuffers works out the pixel size to report. SwapBuffers then
 * chooses a partial, whole or bounded swap, each carrying the same pair of callbacks. BindToClient
 * has to run before a completion arrives, because the callbacks use client_ without a null check.
 */
#include "loom/service/display_embedder/gl_output_surface.h"

#include <utility>

#include "loom/service/display/output/output_surface_client.h"
#include "loom/service/display_embedder/loom_process_context_provider.h"
#include "platform/base/bind.h"
#include "platform/base/time/monotonic_nanoseconds.h"
#include "platform/cc/base/math_util.h"
#include "platform/gfx/buffer_format_util.h"
#include "platform/gfx/geometry/size_f.h"
#include "platform/gfx/overlay_transform_utils.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "platform/gpu/gpu_feature_info.h"

namespace loom {
namespace {

// The command buffer's swap flag that asks for vsync parameters with the completion.
constexpr uint32_t kSwapFlagVSyncParameters = 1;
// Index of the surface-control feature in the GPU feature statuses.
constexpr size_t kSurfaceControlFeature = 6;

}  // namespace

// The base is initialized before the members, so it copies the reference while the parameter still
// holds it; the member then takes it by move.
GLOutputSurface::GLOutputSurface(base::scoped_refptr<LoomProcessContextProvider> context_provider,
                                 HWND surface_handle)
    : OutputSurface(context_provider),
      loom_context_provider_(std::move(context_provider)),
      surface_handle_(surface_handle) {
  const gpu::Capabilities& context_caps = loom_context_provider_->ContextCapabilities();
  const gpu::GpuFeatureInfo& feature_info = loom_context_provider_->GetGpuFeatureInfo();
  capabilities_.output_surface_origin = context_caps.surface_origin;
  capabilities_.supports_stencil = context_caps.num_stencil_bits > 0;
  // Pending swaps are limited to one fewer than the buffers: three surface buffers allow two swaps
  // in flight, two allow one.
  capabilities_.pending_swap_params.default_limit = context_caps.num_surface_buffers - 1;
  capabilities_.supports_gpu_vsync = context_caps.gpu_vsync;
  capabilities_.supports_dc_layers = context_caps.dc_layers;
  capabilities_.supports_surfaceless = context_caps.surfaceless;
  capabilities_.surface_control_feature_enabled =
      feature_info.status_values[kSurfaceControlFeature] == gpu::kGpuFeatureStatusEnabled;
  capabilities_.max_render_target_size = context_caps.max_texture_size;
  // Both capabilities are needed; with either one off, UpdateGpuFence makes no fence and returns
  // 0.
  use_gpu_fence_ = context_caps.gpu_fence && context_caps.use_gpu_fences_for_overlay_planes;
}

// The provider is reference counted and can outlive this object, so the callbacks installed
// through it are replaced with empty ones before anything else goes.
GLOutputSurface::~GLOutputSurface() {
  loom_context_provider_->SetUpdateVSyncParametersCallback({});
  loom_context_provider_->SetGpuVSyncCallback({});
  if (gpu_fence_id_)
    loom_context_provider_->ContextGL()->DestroyGpuFenceTALVENOR(gpu_fence_id_);
  // Swap and presentation callbacks are bound to weak pointers, so those still pending do nothing
  // once these are invalidated.
  weak_ptr_factory_.InvalidateWeakPtrs();
}

HWND GLOutputSurface::GetSurfaceHandle() const {
  return surface_handle_;
}

void GLOutputSurface::BindToClient(OutputSurfaceClient* client) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  client_ = client;
}

void GLOutputSurface::EnsureBackbuffer() {}

void GLOutputSurface::DiscardBackbuffer() {
  loom_context_provider_->ContextGL()->DiscardBackbufferTALVENOR();
}

void GLOutputSurface::BindFramebuffer() {
  loom_context_provider_->ContextGL()->BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Both SwapBuffers and Reshape clear the flag, so a resize lets another rectangle through even if
// no swap came between.
void GLOutputSurface::SetDrawRectangle(const gfx::Rect& rect) {
  // Only the first rectangle of a frame counts.
  if (set_draw_rectangle_for_frame_)
    return;
  set_draw_rectangle_for_frame_ = true;
  loom_context_provider_->ContextGL()->SetDrawRectangleTALVENOR(rect.x(), rect.y(), rect.width(),
                                                               rect.height());
}

void GLOutputSurface::SetEnableDCLayers(bool enabled) {
  loom_context_provider_->ContextGL()->SetEnableDCLayersTALVENOR(enabled);
}

// Drawing goes to the default framebuffer, so there is no texture to offer as an overlay, and the
// id below is 0.
bool GLOutputSurface::IsDisplayedAsOverlayPlane() const {
  return false;
}

uint32_t GLOutputSurface::GetOverlayTextureId() const {
  return 0;
}

// Of `format` only the presence of alpha bits reaches the context, and `use_stencil` is not used
// here; a subclass that owns its buffers has to act on both itself.
void GLOutputSurface::Reshape(const gfx::Size& size, float device_scale_factor,
                              const gfx::ColorSpace& color_space, gfx::BufferFormat format,
                              bool use_stencil) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  size_ = size;
  set_draw_rectangle_for_frame_ = false;
  const bool has_alpha = gfx::AlphaBitsForBufferFormat(format) != 0;
  loom_context_provider_->ContextGL()->ResizeTALVENOR(size.width(), size.height(),
                                                     device_scale_factor, &color_space, has_alpha);
}

bool GLOutputSurface::HasExternalStencilTest() const {
  return false;
}

void GLOutputSurface::ApplyExternalStencil() {}

uint32_t GLOutputSurface::GetFramebufferCopyTextureFormat() {
  return loom_context_provider_->GetCopyTextureInternalFormat();
}

void GLOutputSurface::SwapBuffers(OutputSurfaceFrame frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Vsync parameters are requested only while a callback is installed to receive them.
  const uint32_t flags = wants_vsync_parameter_updates_ ? kSwapFlagVSyncParameters : 0;
  // Undoes the display transform to get the size in the buffer's own orientation. This class
  // reports no transform, so the size is unchanged; where an override reports a quarter turn,
  // 800x600 becomes 600x800.
  const gfx::Transform to_buffer = gfx::OverlayTransformToTransform(
      gfx::InvertOverlayTransform(GetDisplayTransform()),
      gfx::SizeF(size_.width(), size_.height()));
  const gfx::Size pixel_size =
      cc::MathUtil::MapEnclosedRectWith2dAxisAlignedTransform(to_buffer, gfx::Rect(size_)).size();

  // The pixel size is bound by value, so a Reshape before the completion does not alter what is
  // reported for this swap. Only the latency list is moved out of `frame`; its rectangle and
  // bounds are still read below.
  auto swap_callback = base::BindOnce(
      &GLOutputSurface::OnGpuSwapBuffersCompleted, weak_ptr_factory_.GetWeakPtr(),
      std::move(frame.latency_info), frame.top_controls_visible_height_changed, pixel_size);
  auto presentation_callback =
      base::BindOnce(&GLOutputSurface::OnPresentation, weak_ptr_factory_.GetWeakPtr());
  set_draw_rectangle_for_frame_ = false;
  gpu::ContextSupport* support = loom_context_provider_->ContextSupport();
  // The driver finishes drawing the frame here.
  const int64_t swap_start = base::MonotonicNanoseconds();
  // A partial rectangle takes precedence over content bounds, and it goes through a virtual method
  // so that a subclass can present it differently.
  if (frame.partial_swap_rect) {
    HandlePartialSwap(*frame.partial_swap_rect, flags, std::move(swap_callback),
                      std::move(presentation_callback));
  } else if (frame.content_bounds.empty()) {
    support->Swap(flags, std::move(swap_callback), std::move(presentation_callback));
  } else {
    support->SwapWithBounds(frame.content_bounds, flags, std::move(swap_callback),
                            std::move(presentation_callback));
  }
  // Time adds up until it is taken: swaps of 3 ms and 5 ms are returned as 8 ms by one call to
  // TakeDeferredDrawNanoseconds, and the next call starts again from 0.
  swap_nanoseconds_ += base::MonotonicNanoseconds() - swap_start;
}

int64_t GLOutputSurface::TakeDeferredDrawNanoseconds() {
  return std::exchange(swap_nanoseconds_, 0);
}

// The previous fence is destroyed before a new one is made, so at most one is held, and an id
// returned earlier must not be used after this call.
uint32_t GLOutputSurface::UpdateGpuFence() {
  if (!use_gpu_fence_)
    return 0;
  gpu::gles2::GLES2Interface* gl = loom_context_provider_->ContextGL();
  if (gpu_fence_id_)
    gl->DestroyGpuFenceTALVENOR(gpu_fence_id_);
  gpu_fence_id_ = gl->CreateGpuFenceTALVENOR();
  return gpu_fence_id_;
}

// The flag is read from the callback before the move hands it on. A null callback both uninstalls
// the old one and stops later swaps from asking for the parameters.
void GLOutputSurface::SetUpdateVSyncParametersCallback(UpdateVSyncParametersCallback callback) {
  wants_vsync_parameter_updates_ = !callback.is_null();
  loom_context_provider_->SetUpdateVSyncParametersCallback(std::move(callback));
}

void GLOutputSurface::SetGpuVSyncCallback(GpuVSyncCallback callback) {
  loom_context_provider_->SetGpuVSyncCallback(std::move(callback));
}

void GLOutputSurface::SetGpuVSyncEnabled(bool enabled) {
  loom_context_provider_->SetGpuVSyncEnabled(enabled);
}

// The hint is dropped, in keeping with GetDisplayTransform, which here always reports no
// transform.
void GLOutputSurface::SetDisplayTransformHint(gfx::OverlayTransform transform) {}

gfx::OverlayTransform GLOutputSurface::GetDisplayTransform() {
  return gfx::OVERLAY_TRANSFORM_NONE;
}

base::ScopedClosureRunner GLOutputSurface::GetCacheBackBufferCb() {
  return loom_context_provider_->GetCacheBackBufferCb();
}

void GLOutputSurface::SetNeedsSwapSizeNotifications(bool needs_swap_size_notifications) {
  needs_swap_size_notifications_ = needs_swap_size_notifications;
}

void GLOutputSurface::SetNeedsMeasureNextDrawLatency() {
  loom_context_provider_->SetNeedsMeasureNextDrawLatency();
}

void GLOutputSurface::SetFrameRate(float frame_rate) {
  loom_context_provider_->ContextSupport()->SetFrameRate(frame_rate);
}

void GLOutputSurface::DidReceiveSwapBuffersAck(const gfx::SwapResponse& response,
                                               gfx::GpuFenceHandle release_fence) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  client_->DidReceiveSwapBuffersAck(response.timings, std::move(release_fence));
}

void GLOutputSurface::HandlePartialSwap(
    const gfx::Rect& sub_buffer_rect, uint32_t flags,
    gpu::ContextSupport::SwapCompletedCallback swap_callback,
    gpu::ContextSupport::PresentationCallback presentation_callback) {
  loom_context_provider_->ContextSupport()->PartialSwapBuffers(
      sub_buffer_rect, flags, std::move(swap_callback), std::move(presentation_callback));
}

void GLOutputSurface::OnGpuSwapBuffersCompleted(std::vector<ui::LatencyInfo> latency_info,
                                                bool top_controls_visible_height_changed,
                                                const gfx::Size& pixel_size,
                                                const gfx::SwapResponse& response,
                                                gfx::GpuFenceHandle release_fence) {
  // The acknowledgement goes through the virtual method, so a subclass can update its buffers
  // before the client hears of the swap. `response` is passed by reference and is still needed for
  // the latency entries.
  DidReceiveSwapBuffersAck(response, std::move(release_fence));
  // The response has to be applied to the entries before the tracker takes the list by move.
  UpdateLatencyInfoOnSwap(response, &latency_info);
  latency_tracker_.RecordSwapLatencies(std::move(latency_info),
                                       top_controls_visible_height_changed);
  // Read at completion rather than at the swap, so changing the setting also affects swaps already
  // in flight.
  if (needs_swap_size_notifications_)
    client_->DidSwapWithSize(pixel_size);
}

void GLOutputSurface::OnPresentation(const gfx::PresentationFeedback& feedback) {
  client_->DidReceivePresentationFeedback(feedback);
}

}  // namespace loom
