/*
 * Stores the mailbox, size, format and optional YCbCr data that an image context is built with;
 * losing the GPU context changes none of them here, as the handler does nothing.
 */
#include "loom/service/display/external_use_client.h"

namespace loom {

ExternalUseClient::ImageContext::ImageContext(const gpu::MailboxHolder& mailbox_holder,
                                              const gfx::Size& size, ResourceFormat resource_format,
                                              const std::optional<gpu::VulkanYCbCrInfo>& ycbcr_info)
    : mailbox_holder_(mailbox_holder),
      size_(size),
      resource_format_(resource_format),
      ycbcr_info_(ycbcr_info) {}

ExternalUseClient::ImageContext::~ImageContext() = default;

void ExternalUseClient::ImageContext::OnContextLost() {}

}  // namespace loom
