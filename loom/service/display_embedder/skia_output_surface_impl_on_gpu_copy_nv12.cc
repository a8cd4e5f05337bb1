/*
 * Copies a rendered source into a pair of NV12 images, a full-size Y plane and a half-size UV
 * plane, and answers the copy request with them. CopyNV12 opens the planes, which are the
 * requester's own for a blit and new ones otherwise, and has the source drawn into an RGBA
 * intermediate that is converted into both planes. It then starts asynchronous reads into memory
 * or hands the images out as textures. A request that neither path takes is destroyed when
 * CopyNV12 returns. A plane has to be closed for writing before its image is handed over or
 * destroyed.
 */
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "loom/service/display_embedder/skia_output_surface_copy_helpers.h"
#include "loom/service/display_embedder/skia_output_surface_impl_on_gpu.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/frame/copy_output/copy_output_texture_result.h"
#include "platform/gpu/command_buffer/service/skia_utils.h"
#include "platform/skia/ext/rgba_to_yuva.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_surface.h"

namespace loom {
namespace {

using copy_helpers::AllowUncleared;
using copy_helpers::NonNegative;
using copy_helpers::ScaleOf;

// 4:2:0 subsampling halves the UV plane in both directions and rounds up, so a 5x3 copy has a 5x3
// Y plane and a 3x2 UV plane. The conversion is limited-range BT.709: black becomes Y 16 and white
// Y 235.
SkYUVAInfo NV12Layout(const gfx::Size& size) {
  return SkYUVAInfo(SkISize::Make(size.width(), size.height()), SkYUVAInfo::PlaneConfig::kY_UV,
                    SkYUVAInfo::Subsampling::k420, kRec709_Limited_SkYUVColorSpace);
}

// Bitmaps are drawn in list order with source-over, so a later one covers an earlier one.
// Destination regions are in the copy's own coordinates, before any blit offset, and a bitmap is
// scaled linearly when its two regions differ in size.
void DrawBlendBitmaps(const std::vector<BlendBitmap>& blend_bitmaps, SkCanvas* canvas) {
  SkPaint paint;
  paint.setBlendMode(SkBlendMode::kSrcOver);
  for (const BlendBitmap& bitmap : blend_bitmaps) {
    const gfx::Rect& from = bitmap.source_region();
    const gfx::Rect& to = bitmap.destination_region();
    canvas->drawImageRect(bitmap.image(),
                          SkRect::MakeXYWH(from.x(), from.y(), from.width(), from.height()),
                          SkRect::MakeXYWH(to.x(), to.y(), to.width(), to.height()),
                          SkSamplingOptions(SkFilterMode::kLinear, SkMipmapMode::kNone), &paint,
                          SkCanvas::kFast_SrcRectConstraint);
  }
}

}  // namespace

// One plane of an NV12 copy, open for writing.
struct SkiaOutputSurfaceImplOnGpu::NV12PlaneImage {
  // False when the image is missing or cannot be written.
  bool Open() {
    // A missing representation leaves write_access null, so both kinds of failure end in the one
    // check below.
    if (representation) {
      write_access = representation->BeginScopedWriteAccess(
          1, SkSurfaceProps(), &begin_semaphores, &end_semaphores, AllowUncleared::kNo, true);
    }
    if (!write_access) return false;
    // Nothing may be drawn on the surface before the work behind these semaphores is done. The end
    // semaphores are only collected here; DrawNV12Planes signals them when it flushes the plane.
    WaitForBeginSemaphores(write_access->surface(), begin_semaphores,
                           /*delete_semaphores_after_wait=*/true);
    return true;
  }
  SkSurface* surface() const { return write_access->surface(); }

  // Declared before write_access, so that on destruction the write access goes first and the image
  // after it.
  std::unique_ptr<gpu::SharedImageRepresentationSkia> representation;
  std::unique_ptr<gpu::SharedImageRepresentationSkia::ScopedWriteAccess> write_access;
  std::vector<GrBackendSemaphore> begin_semaphores;
  std::vector<GrBackendSemaphore> end_semaphores;
};

// Gathers the reads of the two planes of an NV12 copy and answers once both are in.
class SkiaOutputSurfaceImplOnGpu::NV12PlaneCollector : public base::RefCounted<NV12PlaneCollector> {
 public:
  NV12PlaneCollector(base::WeakPtr<SkiaOutputSurfaceImplOnGpu> impl_on_gpu,
                     std::unique_ptr<CopyOutputRequest> request, const gfx::Rect& result_rect)
      : impl_on_gpu_(std::move(impl_on_gpu)),
        request_(std::move(request)),
        result_rect_(result_rect) {}

  // Owned by the read it is passed to. Each of the two contexts holds a reference, so the
  // collector and its request live on after StartNV12PlaneReads returns, until the second callback
  // has run.
  struct ReadContext {
    base::scoped_refptr<NV12PlaneCollector> collector;
    int plane;
  };

  static void OnPlaneRead(void* raw_context,
                          std::unique_ptr<const SkImage::AsyncReadResult> result) {
    // Takes back the context that StartNV12PlaneReads allocated. Freeing the second one drops the
    // last reference to the collector.
    std::unique_ptr<ReadContext> context(static_cast<ReadContext*>(raw_context));
    context->collector->Collect(context->plane, std::move(result));
  }

 private:
  friend class base::RefCounted<NV12PlaneCollector>;
  ~NV12PlaneCollector() = default;

  void Collect(int plane, std::unique_ptr<const SkImage::AsyncReadResult> result) {
    SkiaOutputSurfaceImplOnGpu* impl_on_gpu = impl_on_gpu_.get();
    // Without the GPU half there is no pending count to lower and no readback_results_ to tie the
    // pixels to, so the request is left unanswered and goes with the collector.
    if (!impl_on_gpu) return;
    --impl_on_gpu->num_readbacks_pending_;
    // The reads may finish in either order: the plane index puts Y in slot 0 and UV in slot 1, and
    // the answer waits until the count has gone from 2 to 0.
    results_[plane] = std::move(result);
    if (--reads_expected_ > 0) return;
    LiveReadbackResults* live = &impl_on_gpu->readback_results_;
    request_->SendResult(std::make_unique<ReadbackNV12Result>(
        result_rect_, std::array<std::unique_ptr<ReadbackPixels>, 2>{
                          std::make_unique<ReadbackPixels>(live, std::move(results_[0])),
                          std::make_unique<ReadbackPixels>(live, std::move(results_[1]))}));
  }

  const base::WeakPtr<SkiaOutputSurfaceImplOnGpu> impl_on_gpu_;
  const std::unique_ptr<CopyOutputRequest> request_;
  const gfx::Rect result_rect_;
  int reads_expected_ = 2;
  std::array<std::unique_ptr<const SkImage::AsyncReadResult>, 2> results_;
};

void SkiaOutputSurfaceImplOnGpu::CopyNV12(const CopySource& source,
                                          const copy_output::RenderPassGeometry& geometry,
                                          const gfx::ColorSpace& color_space,
                                          std::unique_ptr<CopyOutputRequest> request) {
  const bool blit = request->has_blit_request();
  const gfx::Size size = NonNegative(geometry.result_selection.size());
  NV12PlaneImages planes;
  SkYUVAInfo yuva_info;
  // Stays empty unless this is a blit; the conversion then fills the whole planes.
  SkRect region = SkRect::MakeEmpty();
  bool ready = false;
  if (blit) {
    ready = ImportBlitPlaneImages(request->blit_request(), &planes);
    if (ready) {
      const gfx::Size y_size = planes[0].representation->size();
      yuva_info = NV12Layout(y_size);
      // The copy must lie wholly inside the requester's Y plane. With an 8x6 plane and a 4x2 copy,
      // offset (2,2) ends at (6,4) and fits, while offset (6,2) would end at x = 10 and is turned
      // down before anything is drawn.
      const gfx::Rect blit_region(request->blit_request().destination_region_offset(), size);
      ready = gfx::Rect(y_size).Contains(blit_region);
      region = SkRect::MakeXYWH(blit_region.x(), blit_region.y(), blit_region.width(),
                                blit_region.height());
    }
  } else {
    yuva_info = NV12Layout(size);
    ready = CreateNV12PlaneImages(yuva_info, color_space, &planes);
  }
  ready = ready && DrawNV12Planes(source, *request, size, color_space, yuva_info, region, &planes);
  if (ready) {
    // Both branches take the request over. When ready is false it stays here and is destroyed
    // unanswered, which the requester sees as an empty result.
    if (request->result_destination() == CopyOutputResult::Destination::kSystemMemory) {
      StartNV12PlaneReads(&planes, geometry.result_selection, std::move(request));
    } else if (request->result_destination() == CopyOutputResult::Destination::kNativeTextures) {
      SendNV12Textures(&planes, geometry.result_selection, color_space, std::move(request));
    }
  }
  // Images this copy made and did not hand over go now; the requester's own stay.
  for (NV12PlaneImage& plane : planes) {
    // Writing ends before the image is destroyed. A new image that SendNV12Textures handed over
    // has left its representation null, so it is passed by.
    plane.write_access.reset();
    if (!blit && plane.representation) DestroyCopyDestination(std::move(plane.representation));
  }
}

// Stops at the first plane that cannot be opened. A plane opened before it stays open, and the
// loop at the end of CopyNV12 closes it.
bool SkiaOutputSurfaceImplOnGpu::ImportBlitPlaneImages(const BlitRequest& blit_request,
                                                       NV12PlaneImages* planes) {
  for (size_t i = 0; i < planes->size(); ++i) {
    NV12PlaneImage& plane = (*planes)[i];
    plane.representation = shared_image_representation_factory_->ProduceSkia(
        blit_request.GetMailboxHolder(i).mailbox, context_state_);
    if (!plane.Open()) return false;
  }
  return true;
}

bool SkiaOutputSurfaceImplOnGpu::CreateNV12PlaneImages(const SkYUVAInfo& yuva_info,
                                                       const gfx::ColorSpace& color_space,
                                                       NV12PlaneImages* planes) {
  SkISize plane_sizes[SkYUVAInfo::kMaxPlanes];
  if (yuva_info.planeDimensions(plane_sizes) != 2) return false;
  // In plane order: one channel for Y, two for interleaved U and V. The colour types in
  // StartNV12PlaneReads have to match.
  constexpr ResourceFormat kPlaneFormats[] = {ResourceFormat::RED_8, ResourceFormat::RG_88};
  for (size_t i = 0; i < planes->size(); ++i) {
    NV12PlaneImage& plane = (*planes)[i];
    plane.representation = CreateCopyDestination(
        kPlaneFormats[i], gfx::Size(plane_sizes[i].width(), plane_sizes[i].height()), color_space);
    if (!plane.Open()) return false;
  }
  return true;
}

bool SkiaOutputSurfaceImplOnGpu::DrawNV12Planes(const CopySource& source,
                                                const CopyOutputRequest& request,
                                                const gfx::Size& size,
                                                const gfx::ColorSpace& color_space,
                                                const SkYUVAInfo& yuva_info, const SkRect& region,
                                                NV12PlaneImages* planes) {
  // Scaling and blend bitmaps act on this RGBA image, so the planes receive one finished picture
  // in a single conversion.
  std::unique_ptr<gpu::SharedImageRepresentationSkia> intermediate =
      CreateCopyDestination(ResourceFormat::RGBA_8888, size, color_space);
  if (!intermediate) return false;
  bool drawn = false;
  {
    std::vector<GrBackendSemaphore> begin_semaphores;
    std::vector<GrBackendSemaphore> end_semaphores;
    auto access = intermediate->BeginScopedWriteAccess(1, SkSurfaceProps(), &begin_semaphores,
                                                       &end_semaphores, AllowUncleared::kNo, true);
    sk_sp<SkImage> snapshot;
    if (access && RenderSourceToDestination(source, ScaleOf(request), access->surface(),
                                            &begin_semaphores, &end_semaphores)) {
      intermediate->SetCleared();
      if (request.has_blit_request())
        DrawBlendBitmaps(request.blit_request().blend_bitmaps(), access->surface()->getCanvas());
      // Taken after the blend bitmaps are drawn; a snapshot does not show what is drawn on the
      // surface later.
      snapshot = access->surface()->makeImageSnapshot();
    }
    if (snapshot) {
      SkSurface* plane_surfaces[SkYUVAInfo::kMaxPlanes] = {(*planes)[0].surface(),
                                                           (*planes)[1].surface()};
      skia::BlitRGBAToYUVA(snapshot.get(), plane_surfaces, yuva_info, region);
      drawn = true;
      for (size_t i = 0; drawn && i < planes->size(); ++i) {
        NV12PlaneImage& plane = (*planes)[i];
        plane.representation->SetCleared();
        GrFlushInfo flush_info;
        flush_info.fNumSemaphores = plane.end_semaphores.size();
        flush_info.fSignalSemaphores = plane.end_semaphores.data();
        gpu::AddVulkanCleanupTaskForSkiaFlush(GetVulkanDeviceQueue(vulkan_context_provider_),
                                              &flush_info);
        // Without semaphores around the intermediate image nothing waits on the planes'.
        if (plane.surface()->flush(SkSurface::BackendSurfaceAccess::kNoAccess, flush_info) ==
                GrSemaphoresSubmitted::kNo &&
            (!begin_semaphores.empty() || !end_semaphores.empty())) {
          ReportFlushFailure("plane_surfaces[i]->flush()");
          drawn = false;
        }
      }
    }
  }
  // The block above has ended, so the snapshot and the write access are gone before their image
  // is.
  DestroyCopyDestination(std::move(intermediate));
  return drawn;
}

void SkiaOutputSurfaceImplOnGpu::StartNV12PlaneReads(NV12PlaneImages* planes,
                                                     const gfx::Rect& result_rect,
                                                     std::unique_ptr<CopyOutputRequest> request) {
  auto collector =
      base::MakeRefCounted<NV12PlaneCollector>(weak_ptr_, std::move(request), result_rect);
  constexpr SkColorType kPlaneTypes[] = {kAlpha_8_SkColorType, kR8G8_unorm_SkColorType};
  for (int i = 0; i < 2; ++i) {
    SkSurface* surface = (*planes)[i].surface();
    const SkISize plane_size = SkISize::Make(surface->width(), surface->height());
    // Counted before the read starts, so that a read completing at once would still find itself
    // counted. Collect takes it off again.
    ++num_readbacks_pending_;
    surface->asyncRescaleAndReadPixels(
        SkImageInfo::Make(plane_size, kPlaneTypes[i], kUnpremul_SkAlphaType, nullptr),
        SkIRect::MakeSize(plane_size), SkImage::RescaleGamma::kSrc,
        SkImage::RescaleMode::kRepeatedLinear, &NV12PlaneCollector::OnPlaneRead,
        new NV12PlaneCollector::ReadContext{collector, i});
  }
}

void SkiaOutputSurfaceImplOnGpu::SendNV12Textures(NV12PlaneImages* planes,
                                                  const gfx::Rect& result_rect,
                                                  const gfx::ColorSpace& color_space,
                                                  std::unique_ptr<CopyOutputRequest> request) {
  constexpr uint32_t kTexture2D = 0x0DE1;
  CopyOutputResult::TextureResult texture{gpu::Mailbox(), gpu::SyncToken(), color_space};
  // Gets one callback for each image this copy made, in plane order. For a blit it stays empty,
  // since the requester already owns the images.
  CopyOutputResult::ReleaseCallbacks release_callbacks;
  for (size_t i = 0; i < planes->size(); ++i) {
    NV12PlaneImage& plane = (*planes)[i];
    // The planes hold their pixels once writing ends.
    plane.write_access.reset();
    // The mailbox is read before the representation can be moved into the release callback below.
    texture.planes[i] =
        gpu::MailboxHolder(plane.representation->mailbox(), gpu::SyncToken(), kTexture2D);
    // A blit's images belong to the requester.
    if (!request->has_blit_request()) {
      release_callbacks.push_back(
          CreateDestroyCopyOutputResourcesOnGpuThreadCallback(std::move(plane.representation)));
    }
  }
  request->SendResult(std::make_unique<CopyOutputTextureResult>(
      CopyOutputResult::Format::NV12_PLANES, result_rect, texture, std::move(release_callbacks)));
}

}  // namespace loom
