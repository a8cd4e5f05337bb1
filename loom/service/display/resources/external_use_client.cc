/*
 * Builds the context kept for one drawn resource and stores the promise image attached to it
 * later.
 */
#include "loom/service/display/resources/external_use_client.h"

#include <utility>

namespace loom {

ExternalUseClient::ImageContext::ImageContext(const gpu::MailboxHolder& mailbox_holder,
                                              const gfx::Size& size, ResourceFormat resource_format,
                                              const std::optional<gpu::VulkanYCbCrInfo>& ycbcr_info,
                                              sk_sp<SkColorSpace> color_space)
    : mailbox_holder_(mailbox_holder),
      size_(size),
      resource_format_(resource_format),
      color_space_(std::move(color_space)),
      ycbcr_info_(ycbcr_info) {}

ExternalUseClient::ImageContext::~ImageContext() = default;

void ExternalUseClient::ImageContext::OnContextLost() {}

void ExternalUseClient::ImageContext::SetImage(sk_sp<SkImage> image,
                                               const GrBackendFormat& backend_format) {
  // Image and format are replaced together so that they stay a matching pair. The previous image's
  // reference is dropped, while the converted image and its filter stay as they were.
  image_ = std::move(image);
  backend_format_ = backend_format;
}

}  // namespace loom
