// The recording half of SkiaOutputSurfaceImpl: paints into deferred display lists, promise
// images of resources and render passes, and the requests queued with them.

#include <algorithm>
#include <utility>

#include "loom/service/display_embedder/skia_output_surface_impl.h"
#include "loom/service/display_embedder/skia_output_surface_impl_on_gpu.h"
#include "platform/base/bind.h"
#include "platform/base/logging.h"
#include "platform/base/threading/thread_task_runner_handle.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/resources/resource_format_utils.h"
#include "platform/skia/gr_yuva_backend_textures.h"
#include "platform/skia/sk_promise_image_texture.h"

namespace loom {
namespace {

constexpr uint32_t kGLTexture2DTarget = 0x0DE1;
constexpr uint32_t kGLRGB = 0x1907;

// Skia asks for a resource's texture while it replays a display list on the GPU thread; the
// GPU half has begun the context's read access by then.
sk_sp<SkPromiseImageTexture> Fulfill(void* texture_context) {
  // The cast from void* adjusts nothing, so the pointer given to Skia must have been an
  // ImageContextImpl* when it was stored. That is why the callers below cast to ImageContextImpl
  // first and pass that, not the ExternalUseClient::ImageContext* they received.
  auto* image_context = static_cast<ImageContextImpl*>(texture_context);
  // sk_ref_sp adds a reference, because the context keeps its own and Skia drops the one returned
  // here. A null texture gives a null result.
  return sk_ref_sp(image_context->promise_image_texture());
}

sk_sp<SkPromiseImageTexture> FulfillConverted(void* texture_context) {
  auto* image_context = static_cast<ImageContextImpl*>(texture_context);
  return sk_ref_sp(image_context->converted_promise_image_texture());
}

GrSurfaceOrigin ToGrOrigin(gfx::SurfaceOrigin origin) {
  return origin == gfx::SurfaceOrigin::kBottomLeft ? kBottomLeft_GrSurfaceOrigin
                                                   : kTopLeft_GrSurfaceOrigin;
}

}  // namespace

// Borrows the root recorder, which stays in root_display_list_recorder_ and outlives the paint.
// render_pass_id is left null, and that is how EndPaint tells a root paint from a render-pass
// paint.
SkiaOutputSurfaceImpl::ScopedPaint::ScopedPaint(SkDeferredDisplayListRecorder* root_recorder)
    : recorder(root_recorder) {}

// Owns its recorder: recorder points into this object's own render_pass_recorder. Copying or
// moving a ScopedPaint would leave that pointer aimed at the old object, so it is built in place
// with active_paint_.emplace.
SkiaOutputSurfaceImpl::ScopedPaint::ScopedPaint(const SkSurfaceCharacterization& characterization,
                                                AggregatedRenderPassId render_pass_id,
                                                gpu::Mailbox mailbox)
    : render_pass_recorder(std::in_place, characterization),
      recorder(&*render_pass_recorder),
      render_pass_id(render_pass_id),
      mailbox(mailbox) {}

SkiaOutputSurfaceImpl::ScopedPaint::~ScopedPaint() = default;

// Describes the surface a display list will be replayed on; the list can only be replayed on a
// surface that matches. Returns an invalid characterization without a context proxy or when Skia
// refuses the combination, so callers test isValid() before they make a recorder from it.
SkSurfaceCharacterization SkiaOutputSurfaceImpl::CreateSkSurfaceCharacterization(
    const gfx::Size& surface_size, gfx::BufferFormat format, bool mipmap,
    sk_sp<SkColorSpace> color_space, bool is_root_render_pass) {
  if (!context_proxy_) return SkSurfaceCharacterization();
  const SkSurfaceProps props(0, kUnknown_SkPixelGeometry);
  // A render pass is later sampled as an image, so it is textureable, top-left and never the
  // default framebuffer. Its colour type is derived from the resource format, the same way
  // MakePromiseSkImageFromRenderPass derives it, so that painting and sampling agree on the
  // pixels.
  if (!is_root_render_pass) {
    const SkColorType color_type =
        ResourceFormatToClosestSkColorType(/*gpu_compositing=*/true, GetResourceFormat(format));
    const GrBackendFormat backend_format =
        context_proxy_->defaultBackendFormat(color_type, GrRenderable::kYes);
    const SkImageInfo image_info =
        SkImageInfo::Make(surface_size.width(), surface_size.height(), color_type,
                          kPremul_SkAlphaType, std::move(color_space));
    return context_proxy_->createCharacterization(
        max_resource_cache_bytes_, image_info, backend_format, 1, kTopLeft_GrSurfaceOrigin, props,
        mipmap, /*will_use_gl_fbo0=*/false, /*is_textureable=*/true, GrProtected::kNo);
  }
  // The root's colour type and origin come from what the output surface reported in capabilities_,
  // not from the resource format tables. The format is used as the index, so sk_color_types needs
  // an entry for each buffer format the output can be given.
  const SkColorType color_type = capabilities_.sk_color_types[static_cast<size_t>(format)];
  const GrBackendFormat backend_format =
      context_proxy_->defaultBackendFormat(color_type, GrRenderable::kYes);
  const SkImageInfo image_info =
      SkImageInfo::Make(surface_size.width(), surface_size.height(), color_type,
                        kPremul_SkAlphaType, std::move(color_space));
  const GrSurfaceOrigin origin = ToGrOrigin(capabilities_.output_surface_origin);
  // The root is not textureable: with uses_default_gl_framebuffer set, the target is GL
  // framebuffer 0, which has no texture behind it to sample.
  SkSurfaceCharacterization characterization = context_proxy_->createCharacterization(
      max_resource_cache_bytes_, image_info, backend_format, 1, origin, props, mipmap,
      capabilities_.uses_default_gl_framebuffer, /*is_textureable=*/false, GrProtected::kNo,
      /*vk_rt_supports_input_attachment=*/false,
      capabilities_.root_is_vulkan_secondary_command_buffer);
  if (!characterization.isValid()) {
    GrGLFormat gl_format = backend_format.asGLFormat();
    LOG(ERROR) << "\n  surface_size=" << surface_size.ToString()
               << "\n  format=" << static_cast<int>(format)
               << "\n  color_type=" << static_cast<int>(color_type)
               << "\n  backend_format.isValid()=" << backend_format.isValid()
               << "\n  backend_format.backend()=" << static_cast<int>(backend_format.backend())
               << "\n  backend_format.asGLFormat()=" << static_cast<int>(gl_format)
               << "\n  backend_format.asVkFormat()=" << false
               << "\n  backend_format.asVkFormat() vk_format=" << 0
               << "\n  surface_origin=" << static_cast<int>(origin)
               << "\n  willGlFBO0=" << capabilities_.uses_default_gl_framebuffer;
  }
  return characterization;
}

// The YCbCr argument is unnamed and has no effect on the result; the format depends on the
// resource format and the texture target alone. On Metal the result is a default, invalid format.
GrBackendFormat SkiaOutputSurfaceImpl::GetGrBackendFormatForTexture(
    ResourceFormat resource_format, uint32_t gl_texture_target,
    const std::optional<gpu::VulkanYCbCrInfo>&) {
  // No Skia back end of this context type exists.
  if (dependency_->GetGpuPreferences().gr_context_type == gpu::GrContextType::kMetal) {
    return GrBackendFormat();
  }
  // The Skia GPU half is simulated over GL formats for the Vulkan and Dawn outputs too: their
  // promise images are fulfilled from the same shared-image textures as GL's.
  return GrBackendFormat::MakeGL(TextureStorageFormat(resource_format, false), gl_texture_target);
}

// A recorder is tied to the characterization it was built with, so a change to
// surface_characterization_ reaches the recording only through this call. It destroys the old
// recorder and the canvas obtained from it, so it must not run between a root paint's begin and
// its EndPaint.
void SkiaOutputSurfaceImpl::RecreateRootRecorder() {
  root_display_list_recorder_.reset();
  root_display_list_recorder_.emplace(surface_characterization_);
  // The canvas exists before the next paint asks for it.
  root_display_list_recorder_->getCanvas();
}

// Needs a root recorder to exist already and crashes otherwise. Returns the recorder's own canvas,
// or with overdraw feedback on, a canvas that forwards each draw to two recordings.
SkCanvas* SkiaOutputSurfaceImpl::BeginPaintCurrentFrame() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT0("loom", "SkiaOutputSurfaceImpl::BeginPaintCurrentFrame");
  CHECK(root_display_list_recorder_);
  // A paint that was begun and never ended is dropped here. Images and sync tokens gathered for it
  // stay in their lists and go out with the next paint.
  active_paint_.reset();
  active_paint_.emplace(&*root_display_list_recorder_);
  if (!debug_settings_ || !debug_settings_->show_overdraw_feedback)
    return root_display_list_recorder_->getCanvas();
  return BeginOverdrawFeedback();
}

// Records the frame twice from one set of draw calls: the n-way canvas passes each call to the
// root canvas and to the overdraw canvas. EndPaint detaches both lists and sends them in one task.
SkCanvas* SkiaOutputSurfaceImpl::BeginOverdrawFeedback() {
  overdraw_nway_canvas_.emplace(surface_characterization_.width(),
                                surface_characterization_.height());
  overdraw_nway_canvas_->addCanvas(root_display_list_recorder_->getCanvas());
  const gfx::Size size(std::max(surface_characterization_.width(), 0),
                       std::max(surface_characterization_.height(), 0));
  // Characterized as a render pass, not as the root, because the feedback list is replayed on an
  // ordinary texture and not on the output's framebuffer.
  const SkSurfaceCharacterization characterization = CreateSkSurfaceCharacterization(
      size, format_, /*mipmap=*/false, surface_characterization_.refColorSpace(),
      /*is_root_render_pass=*/false);
  // If Skia refuses the characterization, the n-way canvas holds only the root canvas. The frame
  // is still recorded, and EndPaint, finding no feedback recorder, passes a null overdraw list.
  if (characterization.isValid()) {
    overdraw_feedback_recorder_.emplace(characterization);
    overdraw_feedback_canvas_.emplace(overdraw_feedback_recorder_->getCanvas());
    overdraw_nway_canvas_->addCanvas(&*overdraw_feedback_canvas_);
  }
  return &*overdraw_nway_canvas_;
}

SkCanvas* SkiaOutputSurfaceImpl::BeginPaintRenderPass(const AggregatedRenderPassId& id,
                                                      const gfx::Size& size, ResourceFormat format,
                                                      bool mipmap, sk_sp<SkColorSpace> color_space,
                                                      const gpu::Mailbox& mailbox) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const SkSurfaceCharacterization characterization = CreateSkSurfaceCharacterization(
      size, BufferFormat(format), mipmap, std::move(color_space), /*is_root_render_pass=*/false);
  // Returns before active_paint_ is touched, so after a null result no new paint has begun. The
  // caller must not call EndPaint for it, since EndPaint checks that a paint is active.
  if (!characterization.isValid()) return nullptr;
  active_paint_.reset();
  active_paint_.emplace(characterization, id, mailbox);
  return active_paint_->recorder->getCanvas();
}

// Hands over the contexts noted since the last call and empties the list, so each use is reported
// to the GPU half once, by whichever of EndPaint or ScheduleOverlays comes first.
std::vector<ImageContextImpl*> SkiaOutputSurfaceImpl::TakeImagesUsedByPaint() {
  std::vector<ImageContextImpl*> images;
  images.reserve(images_used_by_paint_.size());
  // Every context this surface is given was made by its CreateImageContext or its render-pass
  // cache.
  for (ExternalUseClient::ImageContext* context : images_used_by_paint_)
    images.push_back(static_cast<ImageContextImpl*>(context));
  images_used_by_paint_.clear();
  return images;
}

// Closes the active paint and queues its replay. The request describes the work for the record
// while the closure carries out the replay, so both need the display list, images and tokens.
// After this, no state of the paint is left for the next one.
void SkiaOutputSurfaceImpl::EndPaint(base::OnceClosure on_finished) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT0("loom", "SkiaOutputSurfaceImpl::EndPaint");
  CHECK(active_paint_);
  sk_sp<SkDeferredDisplayList> display_list = active_paint_->recorder->detach();
  // A copy, because the member itself is moved into the request below; the closure needs its own
  // set of tokens.
  std::vector<gpu::SyncToken> tokens = pending_resource_tokens_;
  std::vector<ImageContextImpl*> images = TakeImagesUsedByPaint();
  const bool is_root = !active_paint_->render_pass_id;
  // The request takes plain pointers and must be filled before display_list and images are moved
  // into the closure: get() on a moved-from sk_sp would return null. The closure's reference is
  // what keeps the list alive behind the request's raw pointer.
  QueuedRequest request{
      .kind = is_root ? QueuedRequest::Kind::kRootPaint : QueuedRequest::Kind::kRenderPassPaint,
      .display_list = display_list.get(),
      .image_contexts = ImagesForRecord(images),
      .sync_tokens = std::move(pending_resource_tokens_),
      .make_current = true,
      .need_framebuffer = is_root};
  if (!is_root) {
    auto cached = render_pass_image_contexts_.find(active_paint_->render_pass_id);
    // The pass's content changes: its next use needs a new promise image.
    if (cached != render_pass_image_contexts_.end())
      cached->second->SetImage(nullptr, cached->second->backend_format());
    // Unretained gives the task no hold on the GPU half, so impl_on_gpu_ may only be destroyed
    // once tasks bound to it can no longer run.
    EnqueueRequest(base::BindOnce(&SkiaOutputSurfaceImplOnGpu::FinishPaintRenderPass,
                                  base::Unretained(impl_on_gpu_.get()), active_paint_->mailbox,
                                  std::move(display_list), std::move(images), std::move(tokens),
                                  std::move(on_finished), std::move(paint_owners_)),
                   std::move(request));
  } else {
    // Buffers are added one per frame, when the frame would find none free.
    const bool allocate_frame_buffer = ShouldCreateNewBufferForNextSwap();
    // Counted now, though the buffer itself is only allocated when the queued task runs with
    // allocate_frame_buffer set. With 2 buffers counted and the flag true, the count is 3 before
    // the GPU thread has done anything.
    if (allocate_frame_buffer) ++frame_buffer_count_;
    frame_painted_ = true;
    sk_sp<SkDeferredDisplayList> overdraw_display_list;
    // The list is detached first, then the canvas goes before the recorder, because that canvas
    // was built over the recorder's own canvas.
    if (overdraw_feedback_recorder_) {
      overdraw_display_list = overdraw_feedback_recorder_->detach();
      overdraw_feedback_canvas_.reset();
      overdraw_feedback_recorder_.reset();
    }
    overdraw_nway_canvas_.reset();
    request.overdraw_display_list = overdraw_display_list.get();
    EnqueueRequest(base::BindOnce(&SkiaOutputSurfaceImplOnGpu::FinishPaintCurrentFrame,
                                  base::Unretained(impl_on_gpu_.get()), std::move(display_list),
                                  std::move(overdraw_display_list), std::move(images),
                                  std::move(tokens), std::move(on_finished), frame_draw_rectangle_,
                                  allocate_frame_buffer, std::move(paint_owners_)),
                   std::move(request));
    // The task has bound its own copy of the rectangle by now. frame_draw_rectangle_set_ is not
    // cleared here, so SetDrawRectangle keeps ignoring calls until that flag is reset.
    frame_draw_rectangle_.reset();
    // Comes after the paint is enqueued, because the frame's list may draw from the very copies
    // that are dropped here.
    DropConvertedCopiesOverBound();
  }
  // The tokens and owners may have been moved from, which leaves a vector valid but with
  // unspecified contents. Clearing makes them surely empty for the next paint.
  pending_resource_tokens_.clear();
  images_used_by_paint_.clear();
  paint_owners_.clear();
  active_paint_.reset();
}

void SkiaOutputSurfaceImpl::SetPaintOwners(std::span<const ClientDrawTime> owners) {
  paint_owners_.assign(owners.begin(), owners.end());
}

void SkiaOutputSurfaceImpl::SetDrawRectangle(const gfx::Rect& draw_rectangle) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The first rectangle of a frame wins; later ones are ignored without an error.
  if (frame_draw_rectangle_set_) return;
  frame_draw_rectangle_ = draw_rectangle;
  frame_draw_rectangle_set_ = true;
}

void SkiaOutputSurfaceImpl::MakePromiseSkImage(ExternalUseClient::ImageContext* image_context) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT0("loom", "SkiaOutputSurfaceImpl::MakePromiseSkImage");
  // Noted before any of the early returns, so a context read through raster access or through an
  // image from an earlier paint still reaches the GPU half. Two calls for one context put it in
  // the list twice.
  images_used_by_paint_.push_back(image_context);
  auto* context = static_cast<ImageContextImpl*>(image_context);
  if (raw_draw_representation_factory_) {
    const gpu::SyncToken& sync_token = context->mailbox_holder().sync_token;
    // Raster read access needs the producer's work to be there already, so an unreleased token is
    // waited for now rather than with the paint. The wait blocks this thread until the GPU task
    // queue has started the flushed work.
    if (sync_token.HasData() &&
        !dependency_->GetSyncPointManager()->IsSyncTokenReleased(sync_token)) {
      gpu_task_queue_.AppendSyncToken(sync_token);
      if (!gpu_task_queue_.FlushGpuTasks(
              SkiaOutputSurfaceGpuTaskQueue::SyncMode::kBlockUntilStarted)) {
        // The sequence is gone: told after this paint, the display drops the context.
        base::ThreadTaskRunnerHandle::Get()->PostTask(
            FROM_HERE, base::BindOnce(&SkiaOutputSurfaceImpl::ContextLost, weak_ptr_));
        return;
      }
      // Already waited for, so it must not be queued again with the paint. A token that was found
      // released stays on the context and, if no raster access begins, is handed on at the end of
      // this method.
      context->clear_sync_token();
    }
    if (context->BeginRasterReadAccess(raw_draw_representation_factory_.get())) return;
  }
  // The promise image lasts across paints and is made once per context, until SetImage replaces
  // it.
  if (context->image()) return;
  const SkColorType color_type =
      ResourceFormatToClosestSkColorType(/*gpu_compositing=*/true, context->resource_format());
  const GrBackendFormat backend_format = GetGrBackendFormatForTexture(
      context->resource_format(), context->mailbox_holder().texture_target, context->ycbcr_info());
  // Skia gets the context as a bare pointer with no release callback, so it takes no ownership.
  // The context must outlive each display list that draws the image, which is why contexts are
  // destroyed by a task on the GPU side and not here.
  sk_sp<SkImage> image = SkImage::MakePromiseTexture(
      context_proxy_, backend_format,
      SkISize::Make(context->size().width(), context->size().height()), GrMipmapped::kNo,
      context->origin(), color_type, context->alpha_type(), context->color_space(), &Fulfill,
      nullptr, context);
  context->SetImage(std::move(image), backend_format);
  // Moves the token from the context to the pending list, which the next EndPaint or CopyOutput
  // takes. With the context's token cleared, a second use adds no second wait.
  if (context->mailbox_holder().sync_token.HasData()) {
    pending_resource_tokens_.push_back(context->mailbox_holder().sync_token);
    context->clear_sync_token();
  }
}

SkiaOutputSurface::ConvertedImage SkiaOutputSurfaceImpl::MakeConvertedPromiseSkImage(
    ExternalUseClient::ImageContext* image_context, sk_sp<SkColorFilter> conversion,
    sk_sp<SkColorSpace> color_space) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto* context = static_cast<ImageContextImpl*>(image_context);
  // Needs MakePromiseSkImage to have run first. A context that got no image, for instance because
  // it is read through raster access, yields an empty result and the caller has to convert while
  // drawing.
  if (!context->image()) return {};
  return UseConvertedCopy(context, ImageContextImpl::ConvertedSource(), context->origin(),
                          std::move(conversion), std::move(color_space));
}

SkiaOutputSurface::ConvertedImage SkiaOutputSurfaceImpl::MakeConvertedPromiseSkImageFromYUV(
    const std::vector<ExternalUseClient::ImageContext*>& contexts,
    SkYUVAInfo::PlaneConfig plane_config, SkYUVAInfo::Subsampling subsampling,
    sk_sp<SkColorFilter> conversion, sk_sp<SkColorSpace> color_space) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The copy is kept on the first plane's context, and the serials record which contexts it was
  // made from. If planes with serials 5 and 6 were converted and the second is then replaced by
  // serial 9, {5, 9} differs from {5, 6} and a new copy is made.
  ImageContextImpl::ConvertedSource source;
  source.yuva = YUVABackendInfo(contexts, plane_config, subsampling);
  if (!source.yuva.isValid()) return {};
  for (size_t i = 0; i < contexts.size(); ++i) {
    source.planes[i] = static_cast<ImageContextImpl*>(contexts[i]);
    source.serials[i] = source.planes[i]->serial();
  }
  // Its planes are drawn as one image, top-left.
  return UseConvertedCopy(source.planes[0], source, kTopLeft_GrSurfaceOrigin, std::move(conversion),
                          std::move(color_space));
}

// Returns the context's converted copy, making it first if there is none that fits. An empty
// result means no copy is to be had. The second value is the number of pixels newly converted, and
// it is 0 when a copy is reused.
SkiaOutputSurface::ConvertedImage SkiaOutputSurfaceImpl::UseConvertedCopy(
    ImageContextImpl* context, const ImageContextImpl::ConvertedSource& source,
    GrSurfaceOrigin origin, sk_sp<SkColorFilter> conversion, sk_sp<SkColorSpace> color_space) {
  if (!keeps_converted_copies_) return {};
  // Widened before multiplying, since width times height can exceed an int. For 1920x1080 the area
  // is 2073600 pixels, and converted_copies_ is told 8294400 bytes at 4 bytes a pixel.
  const int64_t area = int64_t{context->size().width()} * context->size().height();
  int64_t converted_pixels = 0;
  // The filters are compared by pointer, so an equal filter built anew counts as a different
  // conversion. Callers have to pass the same object each frame to get the copy reused.
  if (!context->converted_image() || context->conversion() != conversion ||
      context->converted_image_planes() != source.serials) {
    // Allocated here, where a refusal still lets the quad be drawn converting as it goes: the
    // GPU thread finding no memory for a copy already recorded would draw nothing.
    SkBitmap pixels;
    if (converted_copy_allocation_fails_ ||
        !pixels.tryAllocPixels(
            SkImageInfo::MakeN32Premul(context->size().width(), context->size().height()))) {
      return {};
    }
    sk_sp<SkImage> image = SkImage::MakePromiseTexture(
        context_proxy_, context_proxy_->defaultBackendFormat(kN32_SkColorType, GrRenderable::kNo),
        SkISize::Make(context->size().width(), context->size().height()), GrMipmapped::kNo, origin,
        kN32_SkColorType, kPremul_SkAlphaType, std::move(color_space), &FulfillConverted, nullptr,
        context);
    // No state has changed up to here, so a refusal leaves an earlier copy and its conversion in
    // place.
    if (!image) return {};
    context->SetConvertedImage(std::move(image), conversion);
    context->set_converted_image_planes(source.serials);
    // Enqueued while the paint is still being recorded, hence ahead of the paint that draws the
    // copy. The filter is moved only here, because SetConvertedImage above needs it too.
    EnqueueGpuTask(base::BindOnce(&SkiaOutputSurfaceImplOnGpu::SetConversion,
                                  base::Unretained(impl_on_gpu_.get()), context,
                                  std::move(conversion), std::move(pixels), source),
                   {}, /*make_current=*/true, /*need_framebuffer=*/false);
    converted_pixels = area;
  }
  // Runs for reused copies as well, so that the entry carries the current frame number when
  // DropConvertedCopiesOverBound picks what to drop.
  converted_copies_.Use(context, size_t{4} * static_cast<size_t>(area), paint_frame_);
  return {context->converted_image().get(), converted_pixels};
}

void SkiaOutputSurfaceImpl::DropConvertedCopiesOverBound() {
  // The old frame number is passed and then advanced: copies used in frame 7 are judged against 7,
  // and the next frame's uses are marked 8.
  converted_copies_.TakeOverBound(paint_frame_++, &dropped_copies_);
  if (dropped_copies_.empty()) return;
  // Clears the image on this side at once, so the next UseConvertedCopy for the context makes a
  // new copy. The task gets its own copy of the list, since the member is used again on later
  // frames.
  for (ImageContextImpl* context : dropped_copies_) context->SetConvertedImage(nullptr, nullptr);
  EnqueueGpuTask(base::BindOnce(&SkiaOutputSurfaceImplOnGpu::DropConvertedCopies,
                                base::Unretained(impl_on_gpu_.get()), dropped_copies_),
                 {}, /*make_current=*/true, /*need_framebuffer=*/false);
}

GrYUVABackendTextureInfo SkiaOutputSurfaceImpl::YUVABackendInfo(
    const std::vector<ExternalUseClient::ImageContext*>& contexts,
    SkYUVAInfo::PlaneConfig plane_config, SkYUVAInfo::Subsampling subsampling) {
  CHECK(!contexts.empty() && contexts.size() <= SkYUVAInfo::kMaxPlanes);
  // The first plane's size is taken as the size of the whole image, so the plane at full
  // resolution must come first. For 4:2:0 video at 1280x720 that is the 1280x720 plane, not a
  // 640x360 one.
  const gfx::Size& size = contexts.front()->size();
  const SkYUVAInfo yuva_info(SkISize::Make(size.width(), size.height()), plane_config, subsampling,
                             kIdentity_SkYUVColorSpace, kTopLeft_SkEncodedOrigin,
                             SkYUVAInfo::Siting::kCentered, SkYUVAInfo::Siting::kCentered);
  GrBackendFormat formats[SkYUVAInfo::kMaxPlanes];
  for (size_t i = 0; i < contexts.size(); ++i) {
    formats[i] = GetGrBackendFormatForTexture(
        contexts[i]->resource_format(), contexts[i]->mailbox_holder().texture_target, std::nullopt);
  }
  return GrYUVABackendTextureInfo(yuva_info, formats, GrMipmapped::kNo, kTopLeft_GrSurfaceOrigin);
}

sk_sp<SkImage> SkiaOutputSurfaceImpl::MakePromiseSkImageFromYUV(
    const std::vector<ExternalUseClient::ImageContext*>& contexts,
    sk_sp<SkColorSpace> image_color_space, SkYUVAInfo::PlaneConfig plane_config,
    SkYUVAInfo::Subsampling subsampling) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const GrYUVABackendTextureInfo backend_info =
      YUVABackendInfo(contexts, plane_config, subsampling);
  void* texture_contexts[SkYUVAInfo::kMaxPlanes] = {};
  for (size_t i = 0; i < contexts.size(); ++i) {
    auto* context = static_cast<ImageContextImpl*>(contexts[i]);
    // A plane gets no image of its own, only the format it has within the combined image; an image
    // made for it earlier is dropped.
    context->SetImage(nullptr, backend_info.planeFormat(static_cast<int>(i)));
    if (context->mailbox_holder().sync_token.HasData()) {
      pending_resource_tokens_.push_back(context->mailbox_holder().sync_token);
      context->clear_sync_token();
    }
    images_used_by_paint_.push_back(context);
    texture_contexts[i] = context;
  }
  // The combined image is not cached: each call builds a new one, owned by the caller. Skia calls
  // Fulfill with the entry of texture_contexts that belongs to the plane it needs.
  return SkImage::MakePromiseYUVATexture(context_proxy_, backend_info, std::move(image_color_space),
                                         &Fulfill, nullptr, texture_contexts);
}

sk_sp<SkImage> SkiaOutputSurfaceImpl::MakePromiseSkImageFromRenderPass(
    const AggregatedRenderPassId& id, const gfx::Size& size, ResourceFormat format, bool mipmap,
    sk_sp<SkColorSpace> color_space, const gpu::Mailbox& mailbox) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto cached = render_pass_image_contexts_.find(id);
  // An entry found by id keeps the mailbox and colour space it was created with, and those
  // arguments are then ignored. A pass that gets a different backing has to go through
  // RemoveRenderPassResource first.
  if (cached == render_pass_image_contexts_.end()) {
    cached = render_pass_image_contexts_
                 .emplace(id, std::make_unique<ImageContextImpl>(
                                  gpu::MailboxHolder(mailbox, gpu::SyncToken(), 0), size, format,
                                  /*maybe_concurrent_reads=*/false, std::nullopt, color_space,
                                  /*allow_keeping_read_access=*/false,
                                  /*raw_draw_if_possible=*/false))
                 .first;
  }
  ImageContextImpl* context = cached->second.get();
  // Null for a new entry and after EndPaint has repainted the pass; otherwise the image is shared
  // by all uses of the same content.
  if (!context->image()) {
    const SkColorType color_type =
        ResourceFormatToClosestSkColorType(/*gpu_compositing=*/true, format);
    const GrBackendFormat backend_format =
        GetGrBackendFormatForTexture(format, kGLTexture2DTarget, std::nullopt);
    sk_sp<SkImage> image = SkImage::MakePromiseTexture(
        context_proxy_, backend_format, SkISize::Make(size.width(), size.height()),
        mipmap ? GrMipmapped::kYes : GrMipmapped::kNo, context->origin(), color_type,
        context->alpha_type(), context->color_space(), &Fulfill, nullptr, context);
    // The entry stays in the cache without an image, so the next call tries again. The context is
    // not noted as used by the paint.
    if (!image) return nullptr;
    context->SetImage(std::move(image), backend_format);
  }
  images_used_by_paint_.push_back(context);
  return context->image();
}

void SkiaOutputSurfaceImpl::RemoveRenderPassResource(std::vector<AggregatedRenderPassId> ids) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  std::vector<std::unique_ptr<ExternalUseClient::ImageContext>> contexts;
  for (const AggregatedRenderPassId& id : ids) {
    auto cached = render_pass_image_contexts_.find(id);
    // Unknown ids are skipped. An id listed twice is handled once, as its entry is erased the
    // first time.
    if (cached == render_pass_image_contexts_.end()) continue;
    // The promise image is released on this thread; only the context itself travels to the GPU
    // thread, where its texture access can be ended with the context current.
    cached->second->SetImage(nullptr, cached->second->backend_format());
    contexts.push_back(std::move(cached->second));
    render_pass_image_contexts_.erase(cached);
  }
  if (contexts.empty()) return;
  EnqueueGpuTask(base::BindOnce(&SkiaOutputSurfaceImplOnGpu::ReleaseImageContexts,
                                base::Unretained(impl_on_gpu_.get()), std::move(contexts)),
                 {}, /*make_current=*/true, /*need_framebuffer=*/false);
}

void SkiaOutputSurfaceImpl::CopyOutput(AggregatedRenderPassId id,
                                       const copy_output::RenderPassGeometry& geometry,
                                       const gfx::ColorSpace& color_space,
                                       std::unique_ptr<CopyOutputRequest> request,
                                       const gpu::Mailbox& mailbox) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The tokens have to be read before the request is moved into the closure. They join those
  // already pending, so the copy waits for the blit's target textures as well.
  if (request->has_blit_request()) {
    for (size_t plane = 0; plane < BlitRequest::kMaxPlanes; ++plane) {
      const gpu::SyncToken& token = request->blit_request().GetMailboxHolder(plane).sync_token;
      if (token.HasData()) pending_resource_tokens_.push_back(token);
    }
  }
  // Only a copy of the root frame reads the framebuffer.
  EnqueueRequest(
      base::BindOnce(&SkiaOutputSurfaceImplOnGpu::CopyOutput, base::Unretained(impl_on_gpu_.get()),
                     id, geometry, color_space, std::move(request), mailbox),
      {.kind = QueuedRequest::Kind::kCopy,
       .sync_tokens = std::move(pending_resource_tokens_),
       .make_current = true,
       .need_framebuffer = !id});
  pending_resource_tokens_.clear();
}

void SkiaOutputSurfaceImpl::ScheduleOverlays(std::vector<DCLayerOverlay> overlays,
                                             std::vector<gpu::SyncToken> sync_tokens,
                                             base::OnceClosure on_finished) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Takes the contexts noted since the last paint, so they are reported with the overlays and not
  // with the next paint. The overlays bring their own sync tokens, and pending_resource_tokens_ is
  // left alone.
  std::vector<ImageContextImpl*> images = TakeImagesUsedByPaint();
  QueuedRequest request{.kind = QueuedRequest::Kind::kOverlays,
                        .image_contexts = ImagesForRecord(images),
                        .sync_tokens = std::move(sync_tokens)};
  EnqueueRequest(base::BindOnce(&SkiaOutputSurfaceImplOnGpu::ScheduleOverlays,
                                base::Unretained(impl_on_gpu_.get()), std::move(overlays),
                                std::move(images), std::move(on_finished)),
                 std::move(request));
}

void SkiaOutputSurfaceImpl::ScheduleOutputSurfaceAsOverlay(
    OverlayProcessorInterface::OutputSurfaceOverlayPlane output_surface_plane) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  EnqueueGpuTask(base::BindOnce(&SkiaOutputSurfaceImplOnGpu::ScheduleOutputSurfaceAsOverlay,
                                base::Unretained(impl_on_gpu_.get()), output_surface_plane),
                 {}, /*make_current=*/false, /*need_framebuffer=*/false);
}

void SkiaOutputSurfaceImpl::SetEnableDCLayers(bool enable) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  EnqueueGpuTask(base::BindOnce(&SkiaOutputSurfaceImplOnGpu::SetEnableDCLayers,
                                base::Unretained(impl_on_gpu_.get()), enable),
                 {}, /*make_current=*/true, /*need_framebuffer=*/false);
}

uint32_t SkiaOutputSurfaceImpl::GetFramebufferCopyTextureFormat() { return kGLRGB; }

std::unique_ptr<ExternalUseClient::ImageContext> SkiaOutputSurfaceImpl::CreateImageContext(
    const gpu::MailboxHolder& holder, const gfx::Size& size, ResourceFormat format,
    bool maybe_concurrent_reads, const std::optional<gpu::VulkanYCbCrInfo>& ycbcr_info,
    sk_sp<SkColorSpace> color_space, bool raw_draw_if_possible) {
  return std::make_unique<ImageContextImpl>(
      holder, size, format, maybe_concurrent_reads, ycbcr_info, std::move(color_space),
      /*allow_keeping_read_access=*/true, raw_draw_if_possible);
}

gpu::SyncToken SkiaOutputSurfaceImpl::ReleaseImageContexts(
    std::vector<std::unique_ptr<ExternalUseClient::ImageContext>> image_contexts) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // With nothing to release, no task is queued and nothing is flushed; the caller gets an empty
  // token.
  if (image_contexts.empty()) return gpu::SyncToken();
  // Must happen before ownership is given away. Otherwise DropConvertedCopiesOverBound could later
  // pick a context that the GPU thread has already destroyed.
  for (const auto& context : image_contexts)
    converted_copies_.Remove(static_cast<ImageContextImpl*>(context.get()));
  EnqueueGpuTask(base::BindOnce(&SkiaOutputSurfaceImplOnGpu::ReleaseImageContexts,
                                base::Unretained(impl_on_gpu_.get()), std::move(image_contexts)),
                 {}, /*make_current=*/true, /*need_framebuffer=*/false);
  return Flush();
}

}  // namespace loom
