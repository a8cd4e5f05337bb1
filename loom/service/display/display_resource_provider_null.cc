/*
 * Sorts a child's unused resources into those handed back to it now and those that stay in
 * `resources_`, marked for deletion.
 */
#include "loom/service/display/display_resource_provider_null.h"

#include "platform/base/check.h"

namespace loom {

DisplayResourceProviderNull::DisplayResourceProviderNull() : DisplayResourceProvider(kGpu) {}

// Destroy is called here and not left to the base destructor, so that a virtual call made from it
// still reaches the override below.
DisplayResourceProviderNull::~DisplayResourceProviderNull() { Destroy(); }

std::vector<ReturnedResource>
DisplayResourceProviderNull::DeleteAndReturnUnusedResourcesToChildImpl(
    Child& child_info, DeleteStyle style, const std::vector<ResourceId>& unused) {
  std::vector<ReturnedResource> to_return;
  to_return.reserve(unused.size());
  for (ResourceId local_id : unused) {
    auto it = resources_.find(local_id);
    CHECK(it != resources_.end());
    const CanDeleteNowResult can_delete = CanDeleteNow(child_info, *it->second, style);
    if (can_delete == kNo) {
      it->second->marked_for_deletion = true;
      continue;
    }
    ReturnResource(child_info, it, can_delete == kYesButLoseResource, to_return);
  }
  return to_return;
}

}  // namespace loom
