/*
 * Shows Skia's frames through a GL surface and hands overlay images to it as DirectComposition
 * layers. Reshape resizes the GL surface and wraps its default framebuffer in the Skia surface
 * that BeginPaint returns. ScheduleOverlays collects the mailboxes of the frame being built; a
 * swap moves that set to the back of a queue, and its completion takes one set off the front to
 * decide which images to let go. Swaps finish either within the call or later through a callback,
 * and both ways end in OnSwapCompleted.
 */
#include "loom/service/display_embedder/skia_output_device_gl.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "loom/service/display_embedder/framebuffer_frame_copy.h"
#include "platform/base/bind.h"
#include "platform/base/logging.h"
#include "platform/gfx/buffer_format_util.h"
#include "platform/gl/dc_renderer_layer_params.h"
#include "platform/gl/direct_composition_support.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gl/gl_context.h"
#include "platform/gpu/command_buffer/common/gles2_cmd_utils.h"
#include "platform/skia/gr_backend_render_target.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_color_space.h"

namespace loom {
namespace {

// The back buffer of the default framebuffer, which desktop GL names and GL ES does not.
constexpr GLenum kBackLeft = 0x0402;

// When the last reshape failed, in microseconds of the tick clock; 0 before any.
std::atomic<int64_t> g_last_reshape_failure_us{0};

// Gives 0 for a colour type without an entry here, which ImageBytes in turn counts as no memory.
uint32_t StorageFormatFor(SkColorType color_type) {
  switch (color_type) {
    case kRGB_565_SkColorType:
      return GL_RGB565;
    case kRGBA_8888_SkColorType:
      return GL_RGBA8;
    case kRGB_888x_SkColorType:
      return GL_RGB8;
    case kRGBA_F16_SkColorType:
      return GL_RGBA16F;
    default:
      return 0;
  }
}

// Bytes of one image of `size` stored in `storage_format`; 0 for a format without a layout.
uint64_t ImageBytes(const gfx::Size& size, uint32_t storage_format) {
  // RGBA with unsigned bytes is the starting point, and each case changes only what differs from
  // it.
  GLenum format = GL_RGBA;
  GLenum type = GL_UNSIGNED_BYTE;
  switch (storage_format) {
    case GL_RGB565:
      format = GL_RGB;
      type = GL_UNSIGNED_SHORT_5_6_5;
      break;
    case GL_RGB8:
      format = GL_RGB;
      break;
    case GL_RGBA16F:
      type = GL_HALF_FLOAT;
      break;
    case GL_RGBA8:
      break;
    default:
      return 0;
  }
  // The 4 is the row alignment in bytes. An RGBA8 image of 100 by 50 takes 20,000 bytes and an
  // RGBA16F one 40,000. A size that cannot be computed, for instance because it overflows, counts
  // as 0.
  uint32_t bytes = 0;
  if (!gpu::gles2::GLES2Util::ComputeImageDataSizes(size.width(), size.height(), 1, format, type,
                                                    4, &bytes, nullptr, nullptr))
    return 0;
  return bytes;
}

// Call this once for each failure: the check itself records the time, so an extra call would look
// like a second failure.
void CheckForReshapeFailureLoop() {
  if (SkiaOutputDeviceGL::IsReshapeFailureLoop(base::TimeTicks::Now()))
    LOG(ERROR) << "The display's surface fails to reshape again and again";
}

}  // namespace

// An OverlayData holds either a shared image representation or a texture, depending on the
// constructor, and GetImage picks its path by whether there is a texture.
SkiaOutputDeviceGL::OverlayData::OverlayData(
    std::unique_ptr<gpu::SharedImageRepresentationOverlay> representation)
    : representation_(std::move(representation)) {}

SkiaOutputDeviceGL::OverlayData::OverlayData(base::scoped_refptr<gpu::TextureBase> texture)
    : texture_(std::move(texture)) {}

SkiaOutputDeviceGL::OverlayData::OverlayData(OverlayData&&) = default;
SkiaOutputDeviceGL::OverlayData& SkiaOutputDeviceGL::OverlayData::operator=(OverlayData&&) =
    default;

// The read access was opened from the representation, so it has to end before the representation
// goes.
SkiaOutputDeviceGL::OverlayData::~OverlayData() { access_.reset(); }

// A texture gives its image directly. A shared image needs a read access, which is opened on first
// use and then reused until it is ended, so repeated calls within a frame don't open it twice.
base::scoped_refptr<gl::GLImage> SkiaOutputDeviceGL::OverlayData::GetImage() {
  if (texture_) return base::scoped_refptr<gl::GLImage>(texture_->GetLevelImage());
  if (!access_) access_ = representation_->BeginScopedReadAccess(/*needs_gl_image=*/true);
  // Nothing is stored when the access is refused, so the next call tries again.
  if (!access_) return nullptr;
  return base::scoped_refptr<gl::GLImage>(access_->gl_image());
}

// The GL context must be current on the surface, because the body queries the framebuffer. The
// gl_surface argument is moved into its member, so supports_async_swap_ is read through that
// member, which therefore has to be declared before it.
SkiaOutputDeviceGL::SkiaOutputDeviceGL(
    gpu::MailboxManager* mailbox_manager,
    gpu::SharedImageRepresentationFactory* shared_image_representation_factory,
    gpu::SharedContextState* context_state, base::scoped_refptr<gl::GLSurface> gl_surface,
    base::scoped_refptr<gpu::gles2::FeatureInfo> feature_info, gpu::MemoryTracker* memory_tracker,
    SwapCompleteCallback did_swap_buffer_complete_callback)
    : SkiaOutputDevice(context_state->gr_context(), memory_tracker,
                       std::move(did_swap_buffer_complete_callback)),
      mailbox_manager_(mailbox_manager),
      shared_image_representation_factory_(shared_image_representation_factory),
      context_state_(context_state),
      gl_surface_(std::move(gl_surface)),
      supports_async_swap_(gl_surface_->SupportsAsyncSwap()) {
  const gpu::GpuDriverBugWorkarounds& workarounds = feature_info->workarounds();
  // One buffer is left out of the count: a surface with three buffers allows two pending swaps.
  capabilities_.pending_swap_params.default_limit = gl_surface_->GetBufferCount() - 1;
  capabilities_.uses_default_gl_framebuffer = true;
  capabilities_.output_surface_origin = gl_surface_->GetOrigin();
  // The driver workaround overrules what the surface says it can do.
  capabilities_.supports_post_sub_buffer = gl_surface_->SupportsPostSubBuffer() &&
                                           !workarounds.disable_post_sub_buffers_for_onscreen_surfaces;
  capabilities_.supports_commit_overlay_planes = gl_surface_->SupportsCommitOverlayPlanes();
  capabilities_.supports_gpu_vsync = gl_surface_->SupportsGpuVSync();
  capabilities_.supports_dc_layers = gl_surface_->SupportsDCLayers();
  if (capabilities_.supports_dc_layers) {
    capabilities_.number_of_buffers = gl::DirectCompositionRootSurfaceBufferCount();
    capabilities_.preserve_buffer_content = gl::ShouldForceDirectCompositionRootSurfaceFullDamage();
    capabilities_.supports_delegated_ink = gl_surface_->SupportsDelegatedInk();
  }
  capabilities_.supports_two_yuv_hardware_overlays = workarounds.enable_bgra_for_two_yuv_overlays;

  // Swap timestamps take effect at the next make-current on the surface.
  if (gl_surface_->SupportsSwapTimestamps()) {
    gl_surface_->SetEnableSwapTimestamps();
    // Releasing the context first makes the following make-current a fresh one even if this
    // surface was current already. It must succeed before ChooseFramebufferColorType issues its GL
    // calls.
    context_state_->ReleaseCurrent(nullptr);
    if (!context_state_->MakeCurrent(gl_surface_.get(), /*needs_gl=*/false))
      LOG(ERROR) << "Failed to make the context current again on the display's surface";
  }

  // The framebuffer is queried once and the answer serves the four 8-bit formats, so asking for
  // RGBA_8888 can yield an opaque colour type when the framebuffer has no alpha. Half-float is set
  // apart below, as it doesn't depend on this query.
  const SkColorType framebuffer_color_type = ChooseFramebufferColorType();
  for (const gfx::BufferFormat format :
       {gfx::BufferFormat::RGBX_8888, gfx::BufferFormat::RGBA_8888, gfx::BufferFormat::BGRX_8888,
        gfx::BufferFormat::BGRA_8888}) {
    capabilities_.sk_color_types[static_cast<size_t>(format)] = framebuffer_color_type;
  }
  capabilities_.sk_color_types[static_cast<size_t>(gfx::BufferFormat::RGBA_F16)] =
      kRGBA_F16_SkColorType;
}

SkiaOutputDeviceGL::~SkiaOutputDeviceGL() {
  // Balances the last amount Reshape reported, or 0 if there was no reshape.
  memory_type_tracker()->TrackMemFree(backbuffer_estimated_size_);
  // Completions of asynchronous swaps are bound to weak pointers. Cutting those before the surface
  // is released keeps a late completion from running on a half-destroyed device.
  weak_ptr_factory_.InvalidateWeakPtrs();
  sk_surface_ = nullptr;
  gl_surface_ = nullptr;
  overlays_.clear();
  scheduled_overlay_mailboxes_.clear();
  presented_overlay_mailboxes_.clear();
}

// static
bool SkiaOutputDeviceGL::IsReshapeFailureLoop(base::TimeTicks now) {
  const int64_t now_us = (now - base::TimeTicks()).InMicroseconds();
  // Reading the previous time and storing this one is a single atomic step, since the value is
  // shared by the whole process and not kept per device.
  const int64_t last_us = g_last_reshape_failure_us.exchange(now_us);
  // Two failures less than a second apart make a loop. After one at 5.0 s, another at 5.4 s is
  // 400,000 microseconds later and gives true, while one at 6.0 s is 1,000,000 later and gives
  // false. The very first failure finds 0 and gives false.
  return last_us != 0 && now_us - last_us <= 999'999;
}

SkColorType SkiaOutputDeviceGL::ChooseFramebufferColorType() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The bind above went around Skia, so its cached render target state has to be thrown away.
  gr_context_->resetContext(kRenderTarget_GrGLBackendState);
  GLint alpha_bits = 0;
  const gl::GLContext* context = gl::GLContext::GetCurrent();
  // A desktop core profile no longer has GL_ALPHA_BITS, so there the alpha size is asked of the
  // back buffer attachment instead.
  if (context && context->GetVersionInfo() &&
      context->GetVersionInfo()->is_desktop_core_profile) {
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, kBackLeft,
                                          GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha_bits);
  } else {
    glGetIntegerv(GL_ALPHA_BITS, &alpha_bits);
  }
  // The output surface finds the context lost once the device is made.
  if (!context_state_->CheckForGLErrors("ChooseFramebufferColorType"))
    return kRGBA_8888_SkColorType;
  if (alpha_bits > 0) return kRGBA_8888_SkColorType;
  // Without alpha, the surface's own pixel size decides: 16 bits gives 565, anything else 888x.
  const SkColorType candidate = gl_surface_->GetFormat().GetBufferSize() == 16
                                    ? kRGB_565_SkColorType
                                    : kRGB_888x_SkColorType;
  // Skia may be unable to render to the opaque type on this driver; RGBA is the fallback then.
  return gr_context_->threadSafeProxy()->defaultBackendFormat(candidate, GrRenderable::kYes)
                 .isValid()
             ? candidate
             : kRGBA_8888_SkColorType;
}

bool SkiaOutputDeviceGL::Reshape(const gfx::Size& size, double device_scale_factor,
                                 const gfx::ColorSpace& color_space, gfx::BufferFormat format,
                                 gfx::OverlayTransform) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const bool has_alpha = gfx::AlphaBitsForBufferFormat(format) != 0;
  // When the resize fails, the method leaves before touching the Skia surface or the memory count,
  // so both still describe the previous size.
  if (!gl_surface_->Resize(size, static_cast<float>(device_scale_factor), color_space,
                           has_alpha)) {
    CheckForReshapeFailureLoop();
    return false;
  }
  // The lookup uses the table the constructor filled, so the colour type follows the real
  // framebuffer, whereas has_alpha above follows the requested format.
  const SkColorType color_type = capabilities_.sk_color_types[static_cast<size_t>(format)];
  storage_format_ = StorageFormatFor(color_type);
  // Framebuffer 0 is the default one, owned by the GL surface; Skia only wraps it.
  const GrGLFramebufferInfo framebuffer_info{.fFBOID = 0, .fFormat = storage_format_};
  const GrBackendRenderTarget render_target(size.width(), size.height(), 0, 0, framebuffer_info);
  const SkSurfaceProps props;
  sk_surface_ = SkSurface::MakeFromBackendRenderTarget(
      gr_context_, render_target,
      gl_surface_->GetOrigin() == gfx::SurfaceOrigin::kBottomLeft ? kBottomLeft_GrSurfaceOrigin
                                                                  : kTopLeft_GrSurfaceOrigin,
      color_type, color_space.ToSkColorSpace(), &props);
  // There is no early return here: the GL surface has already been resized, so the memory count
  // below must still follow it.
  if (!sk_surface_) {
    LOG(ERROR) << "Couldn't create surface: " << gr_context_->abandoned() << " " << color_type
               << " " << framebuffer_info.fFBOID << " " << storage_format_ << " "
               << color_space.ToString() << " " << size.ToString();
    CheckForReshapeFailureLoop();
  }
  memory_type_tracker()->TrackMemFree(backbuffer_estimated_size_);
  // The estimate covers every buffer of the surface: 100 by 50 in RGBA8 with three buffers is
  // 60,000 bytes. The old figure is freed first and the new one kept, so that the next reshape or
  // the destructor can free exactly what was added.
  backbuffer_estimated_size_ =
      ImageBytes(size, storage_format_) * static_cast<uint64_t>(gl_surface_->GetBufferCount());
  memory_type_tracker()->TrackMemAlloc(backbuffer_estimated_size_);
  return sk_surface_ != nullptr;
}

void SkiaOutputDeviceGL::CopyFrameToFramebuffer() {
  loom::CopyFrameToFramebuffer(sk_surface_.get(), 0, gl_surface_->GetOrigin(), context_state_);
}

// Each swap queues one set of mailboxes, even an empty one. ReleaseOverlaysOfCompletedSwap takes
// one set per completion, so skipping the empty ones would match later completions with the wrong
// frame.
gfx::Size SkiaOutputDeviceGL::StartSwap() {
  // The presentation callback goes to the GL surface with the swap itself, so the base class gets
  // an empty one.
  StartSwapBuffers(PresentationCallback());
  presented_overlay_mailboxes_.push_back(std::move(scheduled_overlay_mailboxes_));
  // A moved-from set has no guaranteed content, so it is cleared before the next frame adds to it.
  scheduled_overlay_mailboxes_.clear();
  if (!sk_surface_) return gfx::Size();
  return gfx::Size(std::max(sk_surface_->width(), 0), std::max(sk_surface_->height(), 0));
}

void SkiaOutputDeviceGL::SwapBuffers(PresentationCallback feedback, OutputSurfaceFrame frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  CopyFrameToFramebuffer();
  // The size is taken now and carried to the completion, because a reshape may replace sk_surface_
  // before an asynchronous swap finishes.
  const gfx::Size size = StartSwap();
  // A synchronous surface has its result at once, so the completion runs before this method
  // returns.
  if (!supports_async_swap_) {
    const gfx::SwapResult result = gl_surface_->SwapBuffers(std::move(feedback));
    OnSwapCompleted(size, std::move(frame), gfx::SwapCompletionResult(result));
    return;
  }
  gl_surface_->SwapBuffersAsync(base::BindOnce(&SkiaOutputDeviceGL::OnSwapCompleted,
                                               weak_ptr_factory_.GetWeakPtr(), size,
                                               std::move(frame)),
                                std::move(feedback));
}

void SkiaOutputDeviceGL::PostSubBuffer(const gfx::Rect& rect, PresentationCallback feedback,
                                       OutputSurfaceFrame frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The copy takes no rectangle: `rect` limits only what the surface posts, and the size reported
  // on completion is still that of the full surface.
  CopyFrameToFramebuffer();
  const gfx::Size size = StartSwap();
  if (!supports_async_swap_) {
    const gfx::SwapResult result = gl_surface_->PostSubBuffer(
        rect.x(), rect.y(), rect.width(), rect.height(), std::move(feedback));
    OnSwapCompleted(size, std::move(frame), gfx::SwapCompletionResult(result));
    return;
  }
  gl_surface_->PostSubBufferAsync(
      rect.x(), rect.y(), rect.width(), rect.height(),
      base::BindOnce(&SkiaOutputDeviceGL::OnSwapCompleted, weak_ptr_factory_.GetWeakPtr(), size,
                     std::move(frame)),
      std::move(feedback));
}

// Unlike the other two swaps, this one copies no frame into the framebuffer. It still goes through
// StartSwap, so the overlays scheduled for it are queued and released in the same way.
void SkiaOutputDeviceGL::CommitOverlayPlanes(PresentationCallback feedback,
                                             OutputSurfaceFrame frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const gfx::Size size = StartSwap();
  if (!supports_async_swap_) {
    const gfx::SwapResult result = gl_surface_->CommitOverlayPlanes(std::move(feedback));
    OnSwapCompleted(size, std::move(frame), gfx::SwapCompletionResult(result));
    return;
  }
  gl_surface_->CommitOverlayPlanesAsync(
      base::BindOnce(&SkiaOutputDeviceGL::OnSwapCompleted, weak_ptr_factory_.GetWeakPtr(), size,
                     std::move(frame)),
      std::move(feedback));
}

void SkiaOutputDeviceGL::OnSwapCompleted(const gfx::Size& size, OutputSurfaceFrame frame,
                                         gfx::SwapCompletionResult result) {
  // Overlay reads are ended before the completion is reported, so whoever hears of it finds the
  // images already let go.
  ReleaseOverlaysOfCompletedSwap();
  FinishSwapBuffers(std::move(result), size, std::move(frame));
}

// Pending means either in the frame still being built or in a swap that hasn't completed yet.
bool SkiaOutputDeviceGL::ScheduledByPendingFrame(const gpu::Mailbox& mailbox) const {
  if (scheduled_overlay_mailboxes_.contains(mailbox)) return true;
  return std::any_of(presented_overlay_mailboxes_.begin(), presented_overlay_mailboxes_.end(),
                     [&mailbox](const std::set<gpu::Mailbox>& presented) {
                       return presented.contains(mailbox);
                     });
}

// Suppose frame 1 schedules A and B, and frame 2 only B. When frame 1 completes, B is still
// pending and left alone, while A's read ends but its entry stays. When frame 2 completes, A
// belongs to neither frame and is erased, and B's read ends. An image thus stays cached for one
// completion after its last use, which spares a lookup if it comes back.
void SkiaOutputDeviceGL::ReleaseOverlaysOfCompletedSwap() {
  if (presented_overlay_mailboxes_.empty()) return;
  const std::set<gpu::Mailbox> completed = std::move(presented_overlay_mailboxes_.front());
  // The completed set has to leave the queue before the loop, or ScheduledByPendingFrame would
  // find its images in it and nothing would be released.
  presented_overlay_mailboxes_.pop_front();
  for (auto it = overlays_.begin(); it != overlays_.end();) {
    if (ScheduledByPendingFrame(it->first)) {
      ++it;
    } else if (completed.contains(it->first)) {
      // Shown now; the read opens again when a frame schedules the image.
      it->second.EndAccess();
      ++it;
    } else {
      // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
      it = overlays_.erase(it);
    }
  }
}

bool SkiaOutputDeviceGL::SetDrawRectangle(const gfx::Rect& draw_rectangle) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  return gl_surface_->SetDrawRectangle(draw_rectangle);
}

void SkiaOutputDeviceGL::SetEnableDCLayers(bool enable) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!gl_surface_->SetEnableDCLayers(enable))
    LOG(ERROR) << "The display's surface refused to switch DirectComposition layers";
}

void SkiaOutputDeviceGL::SetGpuVSyncEnabled(bool enabled) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  gl_surface_->SetGpuVSyncEnabled(enabled);
}

void SkiaOutputDeviceGL::ScheduleOverlays(std::vector<DCLayerOverlay> overlays) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  for (const DCLayerOverlay& overlay : overlays) {
    auto params = std::make_unique<ui::DCRendererLayerParams>();
    bool found_all = true;
    for (size_t plane = 0; plane < ui::DCRendererLayerParams::kNumImages; ++plane) {
      const gpu::Mailbox& mailbox = overlay.mailbox[plane];
      // Plane 0 must have an image. A zero mailbox in a later plane marks the end of the planes,
      // so a layer with a single image stops here at plane 1.
      if (plane > 0 && mailbox.IsZero()) break;
      base::scoped_refptr<gl::GLImage> image = GetGLImageForMailbox(mailbox);
      if (!image) {
        found_all = false;
        break;
      }
      // Marking the mailbox as soon as its image is found keeps the image alive until this frame's
      // swap completes, even if a later plane is missing and the layer is dropped.
      scheduled_overlay_mailboxes_.insert(mailbox);
      image->SetColorSpace(overlay.color_space);
      params->images[plane] = std::move(image);
    }
    // A layer lacking one of its images is left out as a whole, and the remaining overlays are
    // still scheduled.
    if (!found_all) continue;
    params->z_order = overlay.z_order;
    params->content_rect = overlay.content_rect;
    params->quad_rect = overlay.quad_rect;
    params->transform = overlay.transform;
    // The flag tells a layer without a clip from one clipped to an empty rectangle, since
    // clip_rect is empty in both cases.
    params->is_clipped = overlay.clip_rect.has_value();
    params->clip_rect = overlay.clip_rect.value_or(gfx::Rect());
    params->color_space = overlay.color_space;
    params->protected_video_type = overlay.protected_video_type;
    params->hdr_metadata = overlay.hdr_metadata;
    if (!gl_surface_->ScheduleDCLayer(std::move(params)))
      LOG(ERROR) << "The display's surface refused a DirectComposition layer";
  }
}

base::scoped_refptr<gl::GLImage> SkiaOutputDeviceGL::GetGLImageForMailbox(
    const gpu::Mailbox& mailbox) {
  // Entries outlive a frame, so an image shown again is usually found here without being looked up
  // by mailbox again.
  auto it = overlays_.find(mailbox);
  if (it == overlays_.end()) {
    // The mailbox manager is asked first, and the shared image factory only if it has no such
    // texture.
    if (base::scoped_refptr<gpu::TextureBase> texture = mailbox_manager_->ConsumeTexture(mailbox)) {
      it = overlays_.emplace(mailbox, OverlayData(std::move(texture))).first;
    } else {
      std::unique_ptr<gpu::SharedImageRepresentationOverlay> representation =
          shared_image_representation_factory_->ProduceOverlay(mailbox);
      // Nothing is cached for an unknown mailbox, so a later frame that names it looks it up
      // afresh.
      if (!representation) return nullptr;
      it = overlays_.emplace(mailbox, OverlayData(std::move(representation))).first;
    }
  }
  // A cached entry may have had its read ended by a completed swap; GetImage opens it again.
  return it->second.GetImage();
}

void SkiaOutputDeviceGL::EnsureBackbuffer() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  gl_surface_->SetBackbufferAllocation(true);
}

void SkiaOutputDeviceGL::DiscardBackbuffer() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  gl_surface_->SetBackbufferAllocation(false);
}

// Null until a reshape has succeeded in making the surface; both arguments are ignored.
SkSurface* SkiaOutputDeviceGL::BeginPaint(bool, std::vector<GrBackendSemaphore>*) {
  return sk_surface_.get();
}

// Nothing happens here because the painted frame is copied to the framebuffer later, by
// SwapBuffers or PostSubBuffer.
void SkiaOutputDeviceGL::EndPaint() {}

std::vector<gpu::Mailbox> SkiaOutputDeviceGL::overlay_mailboxes_for_testing() const {
  std::vector<gpu::Mailbox> mailboxes;
  for (const auto& [mailbox, data] : overlays_) mailboxes.push_back(mailbox);
  return mailboxes;
}

// Lists the part of the cached overlays whose read is open; the others stay cached between uses
// with their read ended.
std::vector<gpu::Mailbox> SkiaOutputDeviceGL::overlays_in_read_for_testing() const {
  std::vector<gpu::Mailbox> mailboxes;
  for (const auto& [mailbox, data] : overlays_) {
    if (data.in_read()) mailboxes.push_back(mailbox);
  }
  return mailboxes;
}

}  // namespace loom
