#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_IMAGE_CONTEXT_IMPL_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_IMAGE_CONTEXT_IMPL_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "loom/service/display/resources/external_use_client.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/gpu/command_buffer/service/mailbox_manager.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_manager.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation_skia.h"
#include "platform/gpu/command_buffer/service/texture_base.h"
#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/gr_types.h"
#include "platform/skia/gr_yuva_backend_textures.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_promise_image_texture.h"

namespace loom {

// The Skia output surface's state for one resource or render pass: the GPU texture that
// fulfils its promise image (a shared image read through Skia, a legacy mailbox texture, or an
// opaque white stand-in of the right size when neither can be had), or the paint operations
// that replace the texture on the raw-draw path. Made on the compositor thread; its texture
// access runs and it is destroyed on the display's GPU thread.
class ImageContextImpl final : public ExternalUseClient::ImageContext {
 public:
  // What a converted copy is made of: the resource's own pixels, or (a valid `yuva`) the planes
  // of a video frame whose first plane the resource is, each known by its context and that
  // context's serial, so that a context gone and another made where it was is not taken for it.
  struct ConvertedSource {
    GrYUVABackendTextureInfo yuva;
    std::array<ImageContextImpl*, SkYUVAInfo::kMaxPlanes> planes{};
    std::array<uint64_t, SkYUVAInfo::kMaxPlanes> serials{};
  };

  // `allow_keeping_read_access`: a read access may stay open across frames when the image
  // allows concurrent reads. `raw_draw_if_possible`: the raster path may be used.
  ImageContextImpl(const gpu::MailboxHolder& mailbox_holder, const gfx::Size& size,
                   ResourceFormat resource_format, bool maybe_concurrent_reads,
                   const std::optional<gpu::VulkanYCbCrInfo>& ycbcr_info,
                   sk_sp<SkColorSpace> color_space, bool allow_keeping_read_access,
                   bool raw_draw_if_possible);
  ~ImageContextImpl() override;

  // GPU thread, before the frame that draws the image is replayed. Afterwards a promise
  // texture is set unless none could be found and no stand-in could be made (always so for an
  // external texture type). Semaphores Skia must wait on and signal are appended to the lists.
  void BeginReadAccess(gpu::SharedContextState* context_state,
                       gpu::SharedImageRepresentationFactory* representation_factory,
                       gpu::MailboxManager* mailbox_manager,
                       std::vector<GrBackendSemaphore>* begin_semaphores,
                       std::vector<GrBackendSemaphore>* end_semaphores);
  // Compositor thread, once the resource's sync token is released: true when the paint
  // operations are available.
  [[nodiscard]] bool BeginRasterReadAccess(
      gpu::SharedImageRepresentationFactory* representation_factory);
  // GPU thread, after the frame is submitted.
  void EndReadAccess();

  // Unique among the contexts of the process, never 0.
  uint64_t serial() const { return serial_; }
  // Compositor thread: the planes the converted image was made of (none for the resource's own
  // pixels).
  const std::array<uint64_t, SkYUVAInfo::kMaxPlanes>& converted_image_planes() const {
    return converted_image_planes_;
  }
  void set_converted_image_planes(const std::array<uint64_t, SkYUVAInfo::kMaxPlanes>& planes) {
    converted_image_planes_ = planes;
  }

  // GPU thread: the conversion the resource's converted image is made with, of `source`, into
  // `pixels`, of the resource's size; null drops the copy. A new conversion makes a new copy.
  void SetConversion(sk_sp<SkColorFilter> conversion, SkBitmap pixels,
                     const ConvertedSource& source);
  // GPU thread, after BeginReadAccess of every context in `frame_contexts` (sorted, those the
  // frame reads): with a conversion set, makes the converted copy of the pixels read unless it
  // was made from them already. The copy is written in place, so that an image fulfilled with
  // it before sees the pixels of now. A video frame's copy is made only when the frame reads
  // all of its planes. True when it converted.
  bool UpdateConvertedCopy(gpu::SharedContextState* context_state,
                           const std::vector<ImageContextImpl*>& frame_contexts);
  SkPromiseImageTexture* converted_promise_image_texture() const {
    return converted_promise_texture_.get();
  }

  // ExternalUseClient::ImageContext:
  void OnContextLost() override;

  bool maybe_concurrent_reads() const { return maybe_concurrent_reads_; }
  bool allow_keeping_read_access() const { return allow_keeping_read_access_; }
  bool raw_draw_if_possible() const { return raw_draw_if_possible_; }
  SkPromiseImageTexture* promise_image_texture() const { return promise_image_texture_; }
  gpu::SharedImageRepresentationSkia::ScopedReadAccess* representation_scoped_read_access() const {
    return representation_scoped_read_access_.get();
  }

 private:
  [[nodiscard]] bool BeginSharedImageAccess(
      gpu::SharedContextState* context_state,
      gpu::SharedImageRepresentationFactory* representation_factory,
      std::vector<GrBackendSemaphore>* begin_semaphores,
      std::vector<GrBackendSemaphore>* end_semaphores);
  void MakeFallbackTexture(gpu::SharedContextState* context_state);
  // Shows the level image of a validating GL texture in it; `size` is its base level's size.
  [[nodiscard]] static bool BindOrCopyLevelImage(gpu::TextureBase* texture, gfx::Size* size);
  // Which pixels are read now: the shared image's content version, or the texture's id.
  [[nodiscard]] uint64_t SourceVersion() const;
  // The versions of what the copy is made of, or none while a plane is not read.
  using SourceVersions = std::array<uint64_t, SkYUVAInfo::kMaxPlanes>;
  [[nodiscard]] std::optional<SourceVersions> ConvertedSourceVersions(
      const std::vector<ImageContextImpl*>& frame_contexts) const;
  // The pixels to convert: the resource's own, or the video frame's planes made into colour.
  [[nodiscard]] sk_sp<SkImage> ConvertedSourceImage(gpu::SharedContextState* context_state) const;
  [[nodiscard]] bool MakeConvertedTexture(gpu::SharedContextState* context_state);
  // Keeps the pixels, so that the copy can be made again.
  void DropConvertedTexture();
  void DropConvertedCopy();

  const uint64_t serial_;
  const bool maybe_concurrent_reads_;
  const bool allow_keeping_read_access_;
  const bool raw_draw_if_possible_;

  gpu::SharedContextState* fallback_context_state_ = nullptr;
  GrBackendTexture fallback_texture_;
  base::scoped_refptr<gpu::gles2::TexturePassthrough> texture_passthrough_;
  std::unique_ptr<gpu::SharedImageRepresentationSkia> representation_;
  std::unique_ptr<gpu::SharedImageRepresentationRaster> raster_representation_;
  std::unique_ptr<gpu::SharedImageRepresentationSkia::ScopedReadAccess>
      representation_scoped_read_access_;
  std::unique_ptr<gpu::SharedImageRepresentationRaster::ScopedReadAccess>
      representation_raster_scoped_access_;
  sk_sp<SkPromiseImageTexture> owned_promise_image_texture_;
  SkPromiseImageTexture* promise_image_texture_ = nullptr;

  std::array<uint64_t, SkYUVAInfo::kMaxPlanes> converted_image_planes_{};

  sk_sp<SkColorFilter> gpu_conversion_;
  ConvertedSource converted_source_;
  // The converted copy: memory that its texture shares, and the SourceVersion it was made from.
  SkBitmap converted_pixels_;
  gpu::SharedContextState* converted_context_state_ = nullptr;
  GrBackendTexture converted_texture_;
  sk_sp<SkPromiseImageTexture> converted_promise_texture_;
  std::optional<SourceVersions> converted_from_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_IMAGE_CONTEXT_IMPL_H_
