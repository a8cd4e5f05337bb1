#include "loom/service/display_embedder/image_context_impl.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/base/logging.h"
#include "platform/frame/resources/resource_format_utils.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "platform/gpu/command_buffer/service/skia_utils.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image.h"

namespace loom {
namespace {

constexpr uint32_t kGLTexture2D = 0x0DE1;

// Relaxed order is enough, since only the uniqueness of the number matters and no other data is
// published with it. Counting starts at 1, so a zero-filled entry in ConvertedSource::serials
// matches no context.
uint64_t NextSerial() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// The image receives a reference of its own, while promise_image_texture() hands out a plain
// pointer. The cast is right only for a pointer that was an ImageContextImpl* when it became
// void*, as ConvertedSourceImage passes it.
sk_sp<SkPromiseImageTexture> FulfillPlane(void* plane) {
  return sk_ref_sp(static_cast<ImageContextImpl*>(plane)->promise_image_texture());
}

}  // namespace

ImageContextImpl::ImageContextImpl(const gpu::MailboxHolder& mailbox_holder, const gfx::Size& size,
                                   ResourceFormat resource_format, bool maybe_concurrent_reads,
                                   const std::optional<gpu::VulkanYCbCrInfo>& ycbcr_info,
                                   sk_sp<SkColorSpace> color_space, bool allow_keeping_read_access,
                                   bool raw_draw_if_possible)
    : ImageContext(mailbox_holder, size, resource_format, ycbcr_info, std::move(color_space)),
      serial_(NextSerial()),
      maybe_concurrent_reads_(maybe_concurrent_reads),
      allow_keeping_read_access_(allow_keeping_read_access),
      raw_draw_if_possible_(raw_draw_if_possible) {}

// Textures made here are deleted first, while their context states are still recorded. Each scoped
// access then goes before the representation it was opened from.
ImageContextImpl::~ImageContextImpl() {
  DropConvertedCopy();
  if (fallback_context_state_)
    gpu::DeleteGrBackendTexture(fallback_context_state_, &fallback_texture_);
  owned_promise_image_texture_.reset();
  promise_image_texture_ = nullptr;
  representation_raster_scoped_access_.reset();
  representation_scoped_read_access_.reset();
  raster_representation_.reset();
  representation_.reset();
  texture_passthrough_.reset();
}

void ImageContextImpl::OnContextLost() {
  if (texture_passthrough_) {
    texture_passthrough_->MarkContextLost();
    texture_passthrough_.reset();
  }
  if (representation_) {
    // The backing is reached through the representation, so it is told of the loss before the
    // representation is released.
    representation_->backing()->OnContextLost();
    representation_scoped_read_access_.reset();
    representation_.reset();
  }
  // With no context state recorded, DropConvertedTexture skips the deletion and only clears its
  // fields. The pixels go as well, so MakeConvertedTexture fails until SetConversion supplies new
  // ones.
  converted_context_state_ = nullptr;
  DropConvertedCopy();
  if (fallback_context_state_) {
    // The texture went with the context: nothing is left to delete.
    fallback_context_state_ = nullptr;
    fallback_texture_ = GrBackendTexture();
  }
}

void ImageContextImpl::BeginReadAccess(
    gpu::SharedContextState* context_state,
    gpu::SharedImageRepresentationFactory* representation_factory,
    gpu::MailboxManager* mailbox_manager, std::vector<GrBackendSemaphore>* begin_semaphores,
    std::vector<GrBackendSemaphore>* end_semaphores) {
  // The raster path draws paint operations, so no texture is needed.
  if (representation_raster_scoped_access_) return;

  const gpu::Mailbox& mailbox = mailbox_holder().mailbox;
  if (mailbox.IsSharedImage()) {
    if (!BeginSharedImageAccess(context_state, representation_factory, begin_semaphores,
                                end_semaphores))
      MakeFallbackTexture(context_state);
    return;
  }

  if (promise_image_texture_) return;
  // Legacy mailboxes name GL textures, which only a GL Skia context can sample.
  if (!context_state->GrContextIsGL()) {
    MakeFallbackTexture(context_state);
    return;
  }
  base::scoped_refptr<gpu::TextureBase> texture = mailbox_manager->ConsumeTexture(mailbox);
  if (!texture) {
    MakeFallbackTexture(context_state);
    return;
  }
  gfx::Size level_size;
  // False from the helper means that there is no size to compare, not that the texture is refused.
  // A passthrough texture takes that way and goes on to GetGrBackendTexture.
  if (BindOrCopyLevelImage(texture.get(), &level_size) && level_size != size()) {
    MakeFallbackTexture(context_state);
    return;
  }
  GrBackendTexture backend_texture;
  GrDirectContext* gr_context = context_state->gr_context();
  if (!gr_context ||
      !gpu::GetGrBackendTexture(context_state->feature_info(), texture->target(), size(),
                                texture->service_id(), resource_format(),
                                gr_context->threadSafeProxy().get(), &backend_texture)) {
    MakeFallbackTexture(context_state);
    return;
  }
  owned_promise_image_texture_ = SkPromiseImageTexture::Make(backend_texture);
  promise_image_texture_ = owned_promise_image_texture_.get();
  // `texture` is local, so this reference is what holds a passthrough texture beyond the call. For
  // other kinds the cast gives null and nothing is stored.
  if (auto* passthrough = dynamic_cast<gpu::gles2::TexturePassthrough*>(texture.get()))
    texture_passthrough_ = passthrough;
}

bool ImageContextImpl::BeginSharedImageAccess(
    gpu::SharedContextState* context_state,
    gpu::SharedImageRepresentationFactory* representation_factory,
    std::vector<GrBackendSemaphore>* begin_semaphores,
    std::vector<GrBackendSemaphore>* end_semaphores) {
  if (representation_scoped_read_access_ || promise_image_texture_) return true;

  if (!representation_) {
    auto representation =
        representation_factory->ProduceSkia(mailbox_holder().mailbox, context_state);
    if (!representation) return false;
    // An image the display may not read, or of another size than the resource claims, is never
    // sampled: reading it would go past what the client allocated.
    if (!(representation->usage() & gpu::SHARED_IMAGE_USAGE_DISPLAY) ||
        representation->size() != size())
      return false;
    // Stored only after the checks above, and kept across frames, so later frames open a new
    // access without calling ProduceSkia again.
    representation_ = std::move(representation);
  }

  representation_scoped_read_access_ =
      representation_->BeginScopedReadAccess(begin_semaphores, end_semaphores);
  if (!representation_scoped_read_access_) {
    representation_.reset();
    return false;
  }
  promise_image_texture_ = representation_scoped_read_access_->promise_image_texture();
  return true;
}

void ImageContextImpl::MakeFallbackTexture(gpu::SharedContextState* context_state) {
  if (backend_format().textureType() == GrTextureType::kExternal) return;
  GrDirectContext* gr_context = context_state->gr_context();
  if (!gr_context) return;
  fallback_context_state_ = context_state;
  fallback_texture_ = gr_context->createBackendTexture(
      size().width(), size().height(), backend_format(), SkColor4f{1, 1, 1, 1}, GrMipmapped::kNo,
      GrRenderable::kYes, GrProtected::kNo);
  if (!fallback_texture_.isValid()) {
    fallback_context_state_ = nullptr;
    return;
  }
  owned_promise_image_texture_ = SkPromiseImageTexture::Make(fallback_texture_);
  promise_image_texture_ = owned_promise_image_texture_.get();
}

bool ImageContextImpl::BindOrCopyLevelImage(gpu::TextureBase* texture, gfx::Size* size) {
  if (!dynamic_cast<gpu::gles2::Texture*>(texture)) return false;

  gpu::MemoryImage* image = texture->GetLevelImage();
  // Only an unbound image is handled, so one already bound or copied is not bound or copied again.
  if (image && texture->level_image_state() == gpu::TextureBase::ImageState::kUnbound) {
    texture->BindInCurrentContext();
    if (image->ShouldBindOrCopy() == gpu::MemoryImage::BindOrCopy::kCopy) {
      texture->SetLevelImage(image, gpu::TextureBase::ImageState::kCopied);
      if (!image->CopyTexImage(kGLTexture2D)) {
        LOG(ERROR) << "Failed to copy a gl image to texture.";
        return false;
      }
    } else if (!image->BindTexImage(kGLTexture2D)) {
      LOG(ERROR) << "Failed to bind a gl image to texture.";
      return false;
    }
  }
  *size = gfx::Size(std::max(texture->GetLevelSize().width(), 0),
                    std::max(texture->GetLevelSize().height(), 0));
  return true;
}

bool ImageContextImpl::BeginRasterReadAccess(
    gpu::SharedImageRepresentationFactory* representation_factory) {
  if (paint_op_buffer()) return true;
  if (!raw_draw_if_possible_) return false;
  raster_representation_ = representation_factory->ProduceRaster(mailbox_holder().mailbox);
  if (!raster_representation_) return false;
  // This access stays open until the destructor, as EndReadAccess does not close it.
  representation_raster_scoped_access_ = raster_representation_->BeginScopedReadAccess();
  if (!representation_raster_scoped_access_) {
    raster_representation_.reset();
    return false;
  }
  set_paint_op_buffer(representation_raster_scoped_access_->paint_op_buffer());
  set_clear_color(representation_raster_scoped_access_->clear_color());
  return true;
}

void ImageContextImpl::EndReadAccess() {
  if (paint_op_buffer() || !representation_scoped_read_access_) return;
  // Kept open, the access and its promise texture serve the next frame as they are. Both
  // conditions are needed: the image must support concurrent readers and the creator must have
  // allowed it.
  if (representation_->SupportsMultipleConcurrentReadAccess() && allow_keeping_read_access_) return;
  representation_scoped_read_access_.reset();
  // The texture was borrowed from the access just closed, so the pointer must not outlive it.
  promise_image_texture_ = nullptr;
}

void ImageContextImpl::SetConversion(sk_sp<SkColorFilter> conversion, SkBitmap pixels,
                                     const ConvertedSource& source) {
  // The old texture lies over the old pixels, so both go before the new bitmap takes their place.
  DropConvertedCopy();
  gpu_conversion_ = std::move(conversion);
  converted_pixels_ = std::move(pixels);
  converted_source_ = source;
}

std::optional<ImageContextImpl::SourceVersions> ImageContextImpl::ConvertedSourceVersions(
    const std::vector<ImageContextImpl*>& frame_contexts) const {
  SourceVersions versions{};
  if (!converted_source_.yuva.isValid()) {
    if (!promise_image_texture_) return std::nullopt;
    // The other entries stay 0, so content version 7 is recorded as {7, 0, 0, 0}.
    versions[0] = SourceVersion();
    return versions;
  }
  // A plane the frame does not read may be gone: only the contexts it reads are looked at.
  for (int i = 0; i < converted_source_.yuva.numPlanes(); ++i) {
    ImageContextImpl* plane = converted_source_.planes[static_cast<size_t>(i)];
    // The pointer may be stale, so it is looked up by value before anything is read through it;
    // binary_search needs the sorted list. The serial then catches a new context at an old
    // address: with 12 recorded and 40 found, the plane counts as missing.
    if (!std::binary_search(frame_contexts.begin(), frame_contexts.end(), plane) ||
        plane->serial() != converted_source_.serials[static_cast<size_t>(i)] ||
        !plane->promise_image_texture()) {
      return std::nullopt;
    }
    versions[static_cast<size_t>(i)] = plane->SourceVersion();
  }
  return versions;
}

sk_sp<SkImage> ImageContextImpl::ConvertedSourceImage(
    gpu::SharedContextState* context_state) const {
  GrDirectContext* gr_context = context_state->gr_context();
  if (!converted_source_.yuva.isValid()) {
    // promise_image_texture_ is not null here, because ConvertedSourceVersions gives no versions
    // without it and UpdateConvertedCopy then stops before this call.
    return SkImage::MakeFromTexture(
        gr_context, promise_image_texture_->backendTexture(), kTopLeft_GrSurfaceOrigin,
        ResourceFormatToClosestSkColorType(/*gpu_compositing=*/true, resource_format()),
        alpha_type(), nullptr);
  }
  std::array<void*, SkYUVAInfo::kMaxPlanes> planes{};
  std::copy(converted_source_.planes.begin(), converted_source_.planes.end(), planes.begin());
  return SkImage::MakePromiseYUVATexture(gr_context->threadSafeProxy(), converted_source_.yuva,
                                         nullptr, &FulfillPlane, nullptr, planes.data());
}

bool ImageContextImpl::UpdateConvertedCopy(gpu::SharedContextState* context_state,
                                           const std::vector<ImageContextImpl*>& frame_contexts) {
  if (!gpu_conversion_) return false;
  const std::optional<SourceVersions> versions = ConvertedSourceVersions(frame_contexts);
  // An empty converted_from_ equals no set of versions, so a new or dropped copy is always drawn.
  // For two planes drawn at {7, 3, 0, 0}, the same versions next frame return false, while {8, 3,
  // 0, 0} draws again.
  if (!versions || converted_from_ == versions) return false;
  if (!MakeConvertedTexture(context_state)) {
    DropConvertedTexture();
    return false;
  }
  const sk_sp<SkImage> source = ConvertedSourceImage(context_state);
  if (!source) {
    // Without a source the copy is dropped rather than left showing older pixels, and the next
    // call starts afresh.
    DropConvertedTexture();
    return false;
  }
  // Row for row as the memory holds them: the converted image samples them as the resource's
  // image would. Drawn over nothing, which gives the source on the canvas's fastest path.
  converted_pixels_.eraseColor(SK_ColorTRANSPARENT);
  SkCanvas canvas(converted_pixels_);
  SkPaint paint;
  paint.setColorFilter(gpu_conversion_);
  canvas.drawImage(source.get(), 0, 0, SkSamplingOptions(), &paint);
  // Recorded only once the drawing is done, so each failure above leaves the next frame free to
  // try again.
  converted_from_ = versions;
  return true;
}

uint64_t ImageContextImpl::SourceVersion() const {
  // A shared image's every read is a texture of a new id, whether or not its pixels changed.
  if (representation_) return representation_->backing()->content_version();
  GrGLTextureInfo info;
  if (!promise_image_texture_->backendTexture().getGLTextureInfo(&info)) return 0;
  return info.fID;
}

bool ImageContextImpl::MakeConvertedTexture(gpu::SharedContextState* context_state) {
  // The texture is reused for as long as the conversion stands. It shares the bitmap's memory, so
  // drawing into the bitmap is enough to update it.
  if (converted_promise_texture_) return true;
  GrDirectContext* gr_context = context_state->gr_context();
  if (!gr_context || !converted_pixels_.getPixels()) return false;
  // Set before the texture is made, so that DropConvertedTexture can delete it should a later step
  // fail.
  converted_context_state_ = context_state;
  converted_texture_ = gr_context->createBackendTextureOver(
      converted_pixels_,
      gr_context->threadSafeProxy()->defaultBackendFormat(kN32_SkColorType, GrRenderable::kNo));
  converted_promise_texture_ = SkPromiseImageTexture::Make(converted_texture_);
  return converted_promise_texture_ != nullptr;
}

void ImageContextImpl::DropConvertedTexture() {
  // Images fulfilled with the copy keep its memory until they go.
  if (converted_context_state_ && converted_texture_.isValid())
    gpu::DeleteGrBackendTexture(converted_context_state_, &converted_texture_);
  converted_context_state_ = nullptr;
  converted_texture_ = GrBackendTexture();
  converted_promise_texture_.reset();
  // Forgetting the versions makes the next UpdateConvertedCopy draw again even if the source is
  // unchanged.
  converted_from_.reset();
}

// The texture goes before the bitmap whose memory it uses.
void ImageContextImpl::DropConvertedCopy() {
  DropConvertedTexture();
  converted_pixels_.reset();
}

}  // namespace loom
