/*
 * Takes copies of what a frame has drawn, from the root's open paint or from a render pass's
 * shared image, and answers the request with pixels in system memory or with a texture. CopyOutput
 * settles the source surface, its rectangle and the kind of scaling, then hands the request to the
 * path for its result format. Readbacks are asynchronous: they end in OnReadbackDone, and a check
 * that reschedules itself polls Skia while the count of pending reads is above zero. A texture
 * copy is rendered into a new shared image, whose destruction waits in a map until the consumer
 * releases it.
 */
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "loom/service/display_embedder/skia_output_surface_copy_helpers.h"
#include "loom/service/display_embedder/skia_output_surface_impl_on_gpu.h"
#include "platform/base/bind.h"
#include "platform/base/logging.h"
#include "platform/base/task/bind_post_task.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/copy_output/copy_output_texture_result.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation_skia.h"
#include "platform/gpu/command_buffer/service/skia_utils.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_color_space.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_surface.h"

namespace loom {
namespace {

using copy_helpers::AllowUncleared;
using copy_helpers::NonNegative;
using copy_helpers::ScaleOf;

// The sides of a copy image: the usage of an image the display both draws and reads.
constexpr uint32_t kCopyImageUsage = 0xF;

// The lower limit is -2147483647, not the smallest int, so that a clamped edge can still be
// negated, as RenderSourceToDestination does with the left and top of the source rectangle.
int ClampToInt(int64_t value) {
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

// The right and bottom edges are added up in 64 bits before they are clamped. With x 2147483000
// and width 1000 the sum 2147484000 becomes 2147483647, which leaves a width of 647; added as ints
// it would overflow.
SkIRect ToSkIRect(const gfx::Rect& rect) {
  return SkIRect::MakeLTRB(ClampToInt(rect.x()), ClampToInt(rect.y()),
                           ClampToInt(int64_t{rect.x()} + rect.width()),
                           ClampToInt(int64_t{rect.y()} + rect.height()));
}

// Has the copy's reads of a surface see every pixel opaque while it is taken.
class ScopedOpaqueReads {
 public:
  // The surface is borrowed and must outlive this object, whose destructor calls it again.
  explicit ScopedOpaqueReads(SkSurface* surface) : surface_(surface) {
    surface_->setReadsOpaque(true);
  }
  ScopedOpaqueReads(const ScopedOpaqueReads&) = delete;
  ScopedOpaqueReads& operator=(const ScopedOpaqueReads&) = delete;
  // Sets the flag to false rather than to an earlier value, so two of these must not overlap on
  // one surface.
  ~ScopedOpaqueReads() { surface_->setReadsOpaque(false); }

 private:
  SkSurface* const surface_;
};

}  // namespace

// Where a copy reads from, and how it is scaled.
struct SkiaOutputSurfaceImplOnGpu::CopySource {
  // Borrowed from the pass's write access or the root's open paint, so a CopySource must not be
  // kept past the CopyOutput call that filled it.
  SkSurface* surface = nullptr;
  // In the surface's own pixels; the top left corner lands on the origin of the result.
  SkIRect rect;
  // Used by the readbacks, which let Skia rescale. RenderSourceToDestination chooses its sampling
  // from is_downscale_or_identity instead, so CopyOutput sets the two together.
  SkImage::RescaleMode rescale_mode = SkImage::RescaleMode::kRepeatedLinear;
  bool is_downscale_or_identity = true;
};

// One RGBA or I420 readback on its way.
struct SkiaOutputSurfaceImplOnGpu::ReadbackContext {
  // Weak because the read may finish after the GPU half is destroyed.
  base::WeakPtr<SkiaOutputSurfaceImplOnGpu> impl_on_gpu;
  std::unique_ptr<CopyOutputRequest> request;
  gfx::Rect result_rect;
  // Set for RGBA only; ReadbackI420 leaves it null, and OnReadbackDone does not look at it for
  // that format.
  sk_sp<SkColorSpace> color_space;
};

void SkiaOutputSurfaceImplOnGpu::CopyOutput(AggregatedRenderPassId id,
                                            const copy_output::RenderPassGeometry& geometry,
                                            const gfx::ColorSpace& color_space,
                                            std::unique_ptr<CopyOutputRequest> request,
                                            const gpu::Mailbox& mailbox) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT0("loom", "SkiaOutputSurfaceImplOnGpu::CopyOutput");
  if (context_lost_) return;
  // Declared before the write access so that it is destroyed after it: the access ends while its
  // representation still exists.
  std::unique_ptr<gpu::SharedImageRepresentationSkia> representation;
  std::unique_ptr<gpu::SharedImageRepresentationSkia::ScopedWriteAccess> write_access;
  std::vector<GrBackendSemaphore> begin_semaphores;
  std::vector<GrBackendSemaphore> end_semaphores;
  CopySource source;
  // Lives until this method returns, so the opaque reads cover whichever path the switch below
  // takes.
  std::optional<ScopedOpaqueReads> opaque_reads;
  if (id) {
    representation = shared_image_representation_factory_->ProduceSkia(mailbox, context_state_);
    if (representation) {
      write_access = representation->BeginScopedWriteAccess(
          1, SkSurfaceProps(), &begin_semaphores, &end_semaphores, AllowUncleared::kYes, true);
    }
    // Also covers a mailbox for which no representation could be produced, since no access was
    // begun then.
    if (!write_access) return;
    source.surface = write_access->surface();
    // The wait is queued before a path below reads the surface; otherwise the copy could read the
    // pass before the work it depends on is done.
    WaitForBeginSemaphores(source.surface, begin_semaphores,
                           /*delete_semaphores_after_wait=*/false);
  } else {
    // The root can be copied only while the frame's paint is open and has a surface.
    if (!scoped_output_device_paint_ || !scoped_output_device_paint_->sk_surface()) return;
    source.surface = scoped_output_device_paint_->sk_surface();
    // The device keeps alpha it does not show; the copy's conversion reads every pixel
    // opaque instead of rewriting the output first.
    if (output_device_->is_emulated_rgbx()) opaque_reads.emplace(source.surface);
  }
  const gfx::Vector2d& from = request->scale_from();
  const gfx::Vector2d& to = request->scale_to();
  // Both axes must not grow. From (2, 2) to (1, 1) is a downscale and (1, 1) to (1, 1) the
  // identity, but from (2, 1) to (1, 2) counts as an upscale because y grows, and gets the cubic
  // filter.
  source.is_downscale_or_identity = to.x() <= from.x() && to.y() <= from.y();
  source.rescale_mode = source.is_downscale_or_identity ? SkImage::RescaleMode::kRepeatedLinear
                                                        : SkImage::RescaleMode::kRepeatedCubic;
  // The renderer has narrowed the sampling bounds to the request's area already; narrowing
  // them by the area again would read the wrong part once the area leaves the origin.
  source.rect = ToSkIRect(geometry.sampling_bounds);

  switch (request->result_format()) {
    case CopyOutputResult::Format::RGBA:
      CopyRGBA(source, geometry, color_space, std::move(request));
      break;
    case CopyOutputResult::Format::I420_PLANES:
      ReadbackI420(source, geometry, color_space, std::move(request));
      break;
    case CopyOutputResult::Format::NV12_PLANES:
      CopyNV12(source, geometry, color_space, std::move(request));
      break;
  }

  // There is nothing to signal: this is so for the root, whose branch leaves the list empty, and
  // for a pass whose access asked for no semaphores.
  if (end_semaphores.empty()) {
    ScheduleReadbackCheck();
    return;
  }
  // This flush comes after the copy has been recorded, so the semaphores that end the pass's
  // access are signalled after the copy's reads and not before them.
  GrFlushInfo flush_info;
  flush_info.fNumSemaphores = end_semaphores.size();
  flush_info.fSignalSemaphores = end_semaphores.data();
  gpu::AddVulkanCleanupTaskForSkiaFlush(GetVulkanDeviceQueue(vulkan_context_provider_),
                                        &flush_info);
  if (source.surface->flush(SkSurface::BackendSurfaceAccess::kNoAccess, flush_info) ==
      GrSemaphoresSubmitted::kYes) {
    ScheduleReadbackCheck();
  } else {
    ReportFlushFailure("surface->flush() failed.");
  }
}

// The requested colour space is not used: the planes are Rec. 709 limited range, made from sRGB.
// The result has the size of the selection, not of the full result bounds.
void SkiaOutputSurfaceImplOnGpu::ReadbackI420(const CopySource& source,
                                              const copy_output::RenderPassGeometry& geometry,
                                              const gfx::ColorSpace&,
                                              std::unique_ptr<CopyOutputRequest> request) {
  auto context = std::make_unique<ReadbackContext>(
      ReadbackContext{weak_ptr_, std::move(request), geometry.result_selection, nullptr});
  // Counted before the read starts, because Skia may run the callback inside the call when the
  // read cannot be made, and OnReadbackDone counts down.
  ++num_readbacks_pending_;
  const gfx::Size size = NonNegative(geometry.result_selection.size());
  // Skia receives the raw context and gives it back to OnReadbackDone, which frees it, so the
  // pointer may be handed to one read only.
  source.surface->asyncRescaleAndReadPixelsYUV420(
      kRec709_Limited_SkYUVColorSpace, SkColorSpace::MakeSRGB(), source.rect,
      SkISize::Make(size.width(), size.height()), SkImage::RescaleGamma::kSrc, source.rescale_mode,
      &SkiaOutputSurfaceImplOnGpu::OnReadbackDone, context.release());
}

// System memory goes through a readback sized to the result selection; a texture is drawn here at
// the size of the whole result bounds. The request is dropped for another destination.
void SkiaOutputSurfaceImplOnGpu::CopyRGBA(const CopySource& source,
                                          const copy_output::RenderPassGeometry& geometry,
                                          const gfx::ColorSpace& color_space,
                                          std::unique_ptr<CopyOutputRequest> request) {
  if (request->result_destination() == CopyOutputResult::Destination::kSystemMemory) {
    ReadbackRGBA(source, geometry, color_space, std::move(request));
    return;
  }
  if (request->result_destination() != CopyOutputResult::Destination::kNativeTextures) return;
  std::unique_ptr<gpu::SharedImageRepresentationSkia> destination = CreateCopyDestination(
      ResourceFormat::RGBA_8888, NonNegative(geometry.result_bounds.size()), color_space);
  if (!destination) return;
  std::vector<GrBackendSemaphore> begin_semaphores;
  std::vector<GrBackendSemaphore> end_semaphores;
  const std::optional<SkPoint> scale = ScaleOf(*request);
  bool rendered = false;
  {
    // The access is confined to this block so that it has ended before the image is destroyed, or
    // marked cleared and its name sent to the consumer.
    auto write_access = destination->BeginScopedWriteAccess(
        1, SkSurfaceProps(), &begin_semaphores, &end_semaphores, AllowUncleared::kNo, true);
    rendered = write_access && RenderSourceToDestination(source, scale, write_access->surface(),
                                                         &begin_semaphores, &end_semaphores);
  }
  // The name has not left this method yet, so the image can go at once, without a release callback
  // or a token to wait for.
  if (!rendered) {
    DestroyCopyDestination(std::move(destination));
    return;
  }
  destination->SetCleared();
  // Read now because the representation is moved into the release callback below.
  const gpu::Mailbox mailbox = destination->mailbox();
  CopyOutputResult::ReleaseCallbacks release_callbacks;
  release_callbacks.push_back(
      CreateDestroyCopyOutputResourcesOnGpuThreadCallback(std::move(destination)));
  request->SendResult(std::make_unique<CopyOutputTextureResult>(
      CopyOutputResult::Format::RGBA, geometry.result_bounds,
      CopyOutputResult::TextureResult{mailbox, gpu::SyncToken(), color_space},
      std::move(release_callbacks)));
}

void SkiaOutputSurfaceImplOnGpu::ReadbackRGBA(const CopySource& source,
                                              const copy_output::RenderPassGeometry& geometry,
                                              const gfx::ColorSpace& color_space,
                                              std::unique_ptr<CopyOutputRequest> request) {
  sk_sp<SkColorSpace> sk_color_space = color_space.ToSkColorSpace();
  const gfx::Size size = NonNegative(geometry.result_selection.size());
  const SkImageInfo info = SkImageInfo::Make(size.width(), size.height(), kBGRA_8888_SkColorType,
                                             kPremul_SkAlphaType, sk_color_space);
  // Without a Skia colour space the read itself is untagged, but the result is labelled sRGB, so
  // ReadbackRGBAResult is not given a null one.
  auto context = std::make_unique<ReadbackContext>(
      ReadbackContext{weak_ptr_, std::move(request), geometry.result_selection,
                      sk_color_space ? sk_color_space : SkColorSpace::MakeSRGB()});
  ++num_readbacks_pending_;
  source.surface->asyncRescaleAndReadPixels(
      info, source.rect, SkImage::RescaleGamma::kSrc, source.rescale_mode,
      &SkiaOutputSurfaceImplOnGpu::OnReadbackDone, context.release());
}

// static
void SkiaOutputSurfaceImplOnGpu::OnReadbackDone(
    void* raw_context, std::unique_ptr<const SkImage::AsyncReadResult> result) {
  // Takes ownership back first, so that each return below frees the context and the request in it.
  std::unique_ptr<ReadbackContext> context(static_cast<ReadbackContext*>(raw_context));
  SkiaOutputSurfaceImplOnGpu* impl_on_gpu = context->impl_on_gpu.get();
  // A read that finishes after the GPU half went is dropped with its request.
  if (!impl_on_gpu) return;
  DCHECK_CALLED_ON_VALID_SEQUENCE(impl_on_gpu->sequence_checker_);
  // Counted down for a failed read too; otherwise CheckReadbackCompletion would go on polling for
  // a read that is over.
  --impl_on_gpu->num_readbacks_pending_;
  if (!result) return;
  auto pixels =
      std::make_unique<ReadbackPixels>(&impl_on_gpu->readback_results_, std::move(result));
  CopyOutputRequest& request = *context->request;
  if (request.result_format() == CopyOutputResult::Format::RGBA) {
    request.SendResult(std::make_unique<ReadbackRGBAResult>(context->result_rect, std::move(pixels),
                                                            std::move(context->color_space)));
  } else {
    request.SendResult(
        std::make_unique<ReadbackI420Result>(context->result_rect, std::move(pixels)));
  }
}

// Returns null when the factory cannot make the image or no representation of it can be produced.
// A caller that gets one must end it through DestroyCopyDestination, directly or by a release
// callback, because dropping the representation alone leaves the factory's name in place.
std::unique_ptr<gpu::SharedImageRepresentationSkia>
SkiaOutputSurfaceImplOnGpu::CreateCopyDestination(ResourceFormat format, const gfx::Size& size,
                                                  const gfx::ColorSpace& color_space) {
  const gpu::Mailbox mailbox = gpu::Mailbox::GenerateForSharedImage();
  if (!shared_image_factory_->CreateSharedImage(mailbox, format, size, color_space,
                                                kTopLeft_GrSurfaceOrigin, kUnpremul_SkAlphaType,
                                                gpu::kNullSurfaceHandle, kCopyImageUsage)) {
    return nullptr;
  }
  // The factory keeps the image's name until the image is destroyed: consumers of a texture
  // result find the image by that name.
  std::unique_ptr<gpu::SharedImageRepresentationSkia> representation =
      dependency_->GetSharedImageManager()->ProduceSkia(
          mailbox, shared_image_factory_->memory_type_tracker(), context_state_);
  // DestroyCopyDestination takes the name from a representation, and there is none here, so the
  // name is dropped directly.
  if (!representation) static_cast<void>(shared_image_factory_->DestroySharedImage(mailbox));
  return representation;
}

// The representation must not be null. Its mailbox is read before it is reset, and it is gone
// before the factory is told to destroy the image.
void SkiaOutputSurfaceImplOnGpu::DestroyCopyDestination(
    std::unique_ptr<gpu::SharedImageRepresentationSkia> representation) {
  const gpu::Mailbox mailbox = representation->mailbox();
  representation.reset();
  static_cast<void>(shared_image_factory_->DestroySharedImage(mailbox));
}

void SkiaOutputSurfaceImplOnGpu::WaitForBeginSemaphores(
    SkSurface* surface, const std::vector<GrBackendSemaphore>& begin_semaphores,
    bool delete_semaphores_after_wait) {
  if (begin_semaphores.empty() ||
      surface->wait(static_cast<int>(begin_semaphores.size()), begin_semaphores.data(),
                    delete_semaphores_after_wait)) {
    return;
  }
  LOG(ERROR) << "The GPU cannot wait until the images it draws with are ready.";
}

// Draws so that the source rectangle's corner lands on the destination's origin, then flushes with
// the semaphores that end the destination's access. The caller must keep that access open until
// this returns.
bool SkiaOutputSurfaceImplOnGpu::RenderSourceToDestination(
    const CopySource& source, std::optional<SkPoint> scale, SkSurface* destination,
    std::vector<GrBackendSemaphore>* begin_semaphores,
    std::vector<GrBackendSemaphore>* end_semaphores) {
  WaitForBeginSemaphores(destination, *begin_semaphores, /*delete_semaphores_after_wait=*/true);
  SkCanvas* canvas = destination->getCanvas();
  canvas->save();
  if (scale) canvas->scale(scale->x(), scale->y());
  // The scale is already on the canvas, so the clip and the offset of the draw are in source
  // pixels. A source of 200 by 100 at scale 0.5 fills 100 by 50 pixels of the destination.
  canvas->clipRect(SkRect::MakeWH(static_cast<float>(source.rect.width()),
                                  static_cast<float>(source.rect.height())));
  // A source with alpha blends with what is beneath it, so the area is made transparent first; an
  // opaque one overwrites it anyway.
  if (source.surface->imageInfo().alphaType() != kOpaque_SkAlphaType)
    canvas->drawColor(SkColor{0}, SkBlendMode::kSrc);
  // Mipmaps let a strong reduction take in all the source pixels instead of skipping some; the
  // cubic filter smooths an enlargement.
  const SkSamplingOptions sampling =
      source.is_downscale_or_identity
          ? SkSamplingOptions(SkFilterMode::kLinear, SkMipmapMode::kLinear)
          : SkSamplingOptions(SkCubicResampler::Mitchell());
  source.surface->draw(canvas, static_cast<float>(-source.rect.left()),
                       static_cast<float>(-source.rect.top()), sampling, nullptr);
  canvas->restore();
  GrFlushInfo flush_info;
  flush_info.fNumSemaphores = end_semaphores->size();
  flush_info.fSignalSemaphores = end_semaphores->data();
  gpu::AddVulkanCleanupTaskForSkiaFlush(GetVulkanDeviceQueue(vulkan_context_provider_),
                                        &flush_info);
  // When there was nothing to wait for or to signal, a flush that reports no semaphores submitted
  // still counts as a success.
  if (destination->flush(SkSurface::BackendSurfaceAccess::kNoAccess, flush_info) ==
          GrSemaphoresSubmitted::kYes ||
      (begin_semaphores->empty() && end_semaphores->empty())) {
    return true;
  }
  ReportFlushFailure("dest_surface->flush() failed.");
  return false;
}

// The image stays in copy_release_callbacks_ and the consumer's callback carries just an id, so
// RunHeldCopyReleaseCallbacks can destroy the image even if the consumer never answers.
SkiaOutputSurfaceImplOnGpu::CopyReleaseCallback
SkiaOutputSurfaceImplOnGpu::CreateDestroyCopyOutputResourcesOnGpuThreadCallback(
    std::unique_ptr<gpu::SharedImageRepresentationSkia> representation) {
  // Ids count up and are not reused, so a late release cannot reach another copy's image.
  const uint64_t id = next_copy_release_id_++;
  copy_release_callbacks_.emplace(
      id, base::BindOnce(&SkiaOutputSurfaceImplOnGpu::DestroyCopyResources, weak_ptr_,
                         std::move(representation), context_state_));
  // The consumer may release the texture on any thread; the image goes on this sequence.
  return base::BindPostTask(
      base::SequencedTaskRunnerHandle::Get(),
      base::BindOnce(&SkiaOutputSurfaceImplOnGpu::RunCopyReleaseCallback, weak_ptr_, id),
      FROM_HERE);
}

// May run twice for one image. With an unreleased token the first call queues a wait and leaves
// the entry in the map; the second comes with an empty token, skips the wait and destroys the
// image.
void SkiaOutputSurfaceImplOnGpu::RunCopyReleaseCallback(uint64_t id,
                                                        const gpu::SyncToken& sync_token,
                                                        bool is_lost) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = copy_release_callbacks_.find(id);
  // The entry is gone if RunHeldCopyReleaseCallbacks came first.
  if (it == copy_release_callbacks_.end()) return;
  // The consumer may still read the image until its token is released.
  if (!is_lost && sync_token.HasData() &&
      dependency_->GetSyncPointManager()->WaitNonThreadSafe(
          sync_token, sync_point_client_state_->sequence_id(), std::numeric_limits<uint32_t>::max(),
          base::SequencedTaskRunnerHandle::Get(),
          base::BindOnce(&SkiaOutputSurfaceImplOnGpu::RunCopyReleaseCallback, weak_ptr_, id,
                         gpu::SyncToken(), is_lost))) {
    return;
  }
  // The entry leaves the map before its callback runs, so a repeated release with this id finds
  // nothing and the image is destroyed once.
  CopyReleaseCallback callback = std::move(it->second);
  copy_release_callbacks_.erase(it);
  std::move(callback).Run(sync_token, is_lost);
}

// The token and the loss flag are ignored because RunCopyReleaseCallback has done the waiting. The
// bound reference keeps the context state alive until the image is gone.
void SkiaOutputSurfaceImplOnGpu::DestroyCopyResources(
    std::unique_ptr<gpu::SharedImageRepresentationSkia> representation,
    base::scoped_refptr<gpu::SharedContextState> context_state, const gpu::SyncToken&, bool) {
  // Destroying the image may free GPU objects, which needs the context current. The result is
  // ignored so that the factory's name is dropped after a lost context too.
  static_cast<void>(context_state->MakeCurrent(nullptr, /*needs_gl=*/false));
  DestroyCopyDestination(std::move(representation));
}

// Must run while weak_ptr_ is valid, since the held callbacks are bound to it and would otherwise
// do nothing. No token is waited for.
void SkiaOutputSurfaceImplOnGpu::RunHeldCopyReleaseCallbacks() {
  // Moved to a local map so that the member is not changed while it is walked; a moved-from map
  // has no promised contents, hence the clear.
  std::map<uint64_t, CopyReleaseCallback> callbacks = std::move(copy_release_callbacks_);
  copy_release_callbacks_.clear();
  for (auto& entry : callbacks) std::move(entry.second).Run(gpu::SyncToken(), /*is_lost=*/true);
}

// Keeps at most one check queued, however many copies ask for one, and queues none once no read is
// pending.
void SkiaOutputSurfaceImplOnGpu::ScheduleReadbackCheck() {
  if (num_readbacks_pending_ == 0 || readback_check_scheduled_) return;
  readback_check_scheduled_ = true;
  dependency_->ScheduleDelayedGPUTaskFromGPUThread(
      base::BindOnce(&SkiaOutputSurfaceImplOnGpu::CheckReadbackCompletion, weak_ptr_));
}

void SkiaOutputSurfaceImplOnGpu::CheckReadbackCompletion() {
  // Cleared first, or the ScheduleReadbackCheck at the end would take this check for one still
  // queued and the polling would stop.
  readback_check_scheduled_ = false;
  if (num_readbacks_pending_ == 0 || !MakeCurrent(/*need_framebuffer=*/false)) return;
  // Runs OnReadbackDone for the reads that have finished, which lowers the count. If one of two is
  // done, the count is 1 and the next line queues another check; if both are, the polling ends.
  context_state_->gr_context()->checkAsyncWorkCompletion();
  ScheduleReadbackCheck();
}

}  // namespace loom
