#ifndef LOOM_SERVICE_DISPLAY_RESOURCES_EXTERNAL_USE_CLIENT_H_
#define LOOM_SERVICE_DISPLAY_RESOURCES_EXTERNAL_USE_CLIENT_H_

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/frame/resources/resource_format.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gpu/mailbox_holder.h"
#include "platform/gpu/sync_token.h"
#include "platform/gpu/vulkan_ycbcr_info.h"
#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/gr_types.h"
#include "platform/skia/sk_color.h"
#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_color_space.h"
#include "platform/skia/sk_color_type.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_ref_cnt.h"

namespace cc {
class PaintOpBuffer;
}  // namespace cc

namespace loom {

// What the Skia renderer's output surface offers the display resource provider: the state it
// keeps for each resource a frame draws (from which it makes and fulfils the resource's
// promise image), made on request and handed back in batches. Never deleted through this
// interface.
class ExternalUseClient {
 public:
  // The output surface's state for one resource; the output surface subclasses it.
  class ImageContext {
   public:
    // Premultiplied, top-left, without an image until the output surface makes one.
    ImageContext(const gpu::MailboxHolder& mailbox_holder, const gfx::Size& size,
                 ResourceFormat resource_format,
                 const std::optional<gpu::VulkanYCbCrInfo>& ycbcr_info,
                 sk_sp<SkColorSpace> color_space);
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;
    virtual ~ImageContext();

    virtual void OnContextLost();

    const gpu::MailboxHolder& mailbox_holder() const { return mailbox_holder_; }
    // The output surface waits for the resource's sync token once, then forgets it.
    void clear_sync_token() { mailbox_holder_.sync_token = gpu::SyncToken(); }
    const gfx::Size& size() const { return size_; }
    ResourceFormat resource_format() const { return resource_format_; }
    // Null for video planes and for colour spaces the drawing library cannot express.
    const sk_sp<SkColorSpace>& color_space() const { return color_space_; }
    // The renderer may set these before the image is made.
    SkAlphaType alpha_type() const { return alpha_type_; }
    void set_alpha_type(SkAlphaType alpha_type) { alpha_type_ = alpha_type; }
    GrSurfaceOrigin origin() const { return origin_; }
    void set_origin(GrSurfaceOrigin origin) { origin_ = origin; }
    const std::optional<gpu::VulkanYCbCrInfo>& ycbcr_info() const { return ycbcr_info_; }
    // The promise image the output surface made for the resource, and its texture format.
    const sk_sp<SkImage>& image() const { return image_; }
    const GrBackendFormat& backend_format() const { return backend_format_; }
    void SetImage(sk_sp<SkImage> image, const GrBackendFormat& backend_format);
    // The promise image of the resource's pixels converted once by `conversion`, when the
    // output surface keeps such a copy; null otherwise.
    const sk_sp<SkImage>& converted_image() const { return converted_image_; }
    const sk_sp<SkColorFilter>& conversion() const { return conversion_; }
    void SetConvertedImage(sk_sp<SkImage> image, sk_sp<SkColorFilter> conversion) {
      converted_image_ = std::move(image);
      conversion_ = std::move(conversion);
    }
    // Set, for resources whose recorded paint operations are replayed instead of sampled,
    // when the output surface makes the promise image; the clear colour goes with them.
    const cc::PaintOpBuffer* paint_op_buffer() const { return paint_op_buffer_; }
    void set_paint_op_buffer(const cc::PaintOpBuffer* buffer) { paint_op_buffer_ = buffer; }
    const std::optional<SkColor4f>& clear_color() const { return clear_color_; }
    void set_clear_color(const std::optional<SkColor4f>& clear_color) {
      clear_color_ = clear_color;
    }

   private:
    gpu::MailboxHolder mailbox_holder_;
    const gfx::Size size_;
    const ResourceFormat resource_format_;
    const sk_sp<SkColorSpace> color_space_;
    SkAlphaType alpha_type_ = kPremul_SkAlphaType;
    GrSurfaceOrigin origin_ = kTopLeft_GrSurfaceOrigin;
    const std::optional<gpu::VulkanYCbCrInfo> ycbcr_info_;
    sk_sp<SkImage> image_;
    GrBackendFormat backend_format_;
    sk_sp<SkImage> converted_image_;
    sk_sp<SkColorFilter> conversion_;
    const cc::PaintOpBuffer* paint_op_buffer_ = nullptr;
    std::optional<SkColor4f> clear_color_;
  };

  // Always gives a new context built from the arguments.
  virtual std::unique_ptr<ImageContext> CreateImageContext(
      const gpu::MailboxHolder& holder, const gfx::Size& size, ResourceFormat format,
      bool maybe_concurrent_reads, const std::optional<gpu::VulkanYCbCrInfo>& ycbcr_info,
      sk_sp<SkColorSpace> color_space, bool raw_draw_if_possible) = 0;

  // Destroys the contexts on the GPU thread; the token is released once they are gone.
  virtual gpu::SyncToken ReleaseImageContexts(
      std::vector<std::unique_ptr<ImageContext>> image_contexts) = 0;

 protected:
  ~ExternalUseClient() = default;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_RESOURCES_EXTERNAL_USE_CLIENT_H_
