#ifndef PLATFORM_FRAME_RESOURCES_TRANSFERABLE_RESOURCE_H_
#define PLATFORM_FRAME_RESOURCES_TRANSFERABLE_RESOURCE_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/frame/ids/resource_id.h"
#include "platform/frame/resources/resource_format.h"
#include "platform/frame/resources/returned_resource.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/hdr_metadata.h"
#include "platform/gpu/mailbox_holder.h"
#include "platform/gpu/vulkan_ycbcr_info.h"

namespace loom {

// A resource a client lends in a frame: a GPU image named by `mailbox_holder`, or, when
// `is_software`, a shared-memory bitmap named by the holder's mailbox.
struct LOOM_PLATFORM_EXPORT TransferableResource {
  // GL_LINEAR.
  static constexpr uint32_t kDefaultFilter = 0x2601;

  // One return of count 1 that hands back the resource's own sync token.
  ReturnedResource ToReturnedResource() const;
  static std::vector<ReturnedResource> ReturnResources(
      const std::vector<TransferableResource>& resources);

  friend bool operator==(const TransferableResource&, const TransferableResource&) = default;

  ResourceId id;
  ResourceFormat format = RGBA_8888;
  // The GL sampling filter to draw with.
  uint32_t filter = kDefaultFilter;
  gfx::Size size;
  gpu::MailboxHolder mailbox_holder;
  bool read_lock_fences_enabled = false;
  bool is_software = false;
  bool is_overlay_candidate = false;
  bool is_backed_by_surface_texture = false;
  bool wants_promotion_hint = false;
  gfx::ColorSpace color_space;
  std::optional<gfx::HDRMetadata> hdr_metadata;
  std::optional<gpu::VulkanYCbCrInfo> ycbcr_info;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_RESOURCES_TRANSFERABLE_RESOURCE_H_
