/*
 * Passes unused resources straight to the base class, which returns or marks them.
 */
#include "loom/service/display/resources/display_resource_provider_null.h"

#include "platform/base/check.h"

namespace loom {

DisplayResourceProviderNull::DisplayResourceProviderNull() : DisplayResourceProvider(kGpu) {}

// Called here because the base destructor could no longer dispatch to this class's override.
DisplayResourceProviderNull::~DisplayResourceProviderNull() { Destroy(); }

std::vector<ReturnedResource>
DisplayResourceProviderNull::DeleteAndReturnUnusedResourcesToChildImpl(
    Child& child_info, DeleteStyle style, const std::vector<ResourceId>& unused) {
  return ReturnOrMarkUnused(child_info, style, unused);
}

}  // namespace loom
