/*
 * Builds the returns for lent resources, one for each entry and in the same order.
 */
#include "platform/frame/resources/transferable_resource.h"

namespace loom {

// The release fence stays at its default, so the sync token is all there is to wait for.
ReturnedResource TransferableResource::ToReturnedResource() const {
  return ReturnedResource(id, mailbox_holder.sync_token, /*count=*/1, /*lost=*/false);
}

std::vector<ReturnedResource> TransferableResource::ReturnResources(
    const std::vector<TransferableResource>& resources) {
  std::vector<ReturnedResource> returned;
  returned.reserve(resources.size());
  for (const TransferableResource& resource : resources) {
    returned.push_back(resource.ToReturnedResource());
  }
  return returned;
}

}  // namespace loom
