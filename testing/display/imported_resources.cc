/*
 * Registers one client with a real provider and passes test resources through the same import path
 * a client's would take. OverlayResource fills in a description, and Import gives it an id and
 * mailbox and returns the provider's id for it.
 */
#include "testing/display/imported_resources.h"

#include <utility>

#include "platform/base/callback_helpers.h"
#include "platform/base/check.h"

namespace loom {

// Needs `provider_` declared before `child_id_`. Returned resources are dropped.
ImportedResources::ImportedResources(const SurfaceId& surface_id)
    : child_id_(provider_.CreateChild(base::DoNothing(), surface_id)) {}

ImportedResources::~ImportedResources() = default;

TransferableResource ImportedResources::OverlayResource(const gfx::Size& size,
                                                        ResourceFormat format) {
  TransferableResource resource;
  resource.size = size;
  resource.format = format;
  resource.is_overlay_candidate = true;
  return resource;
}

ResourceId ImportedResources::Import(TransferableResource resource) {
  resource.id = ResourceId::FromUnsafeValue(next_client_id_++);
  if (resource.mailbox_holder.mailbox.IsZero()) {
    resource.mailbox_holder.mailbox = gpu::Mailbox::GenerateForSharedImage();
  }
  provider_.ReceiveFromChild(child_id_, {resource});
  const auto& map = provider_.GetChildToParentMap(child_id_);
  auto it = map.find(resource.id);
  // A resource the provider did not accept stops the test here.
  CHECK(it != map.end());
  return it->second;
}

}  // namespace loom
