#ifndef LOOM_SERVICE_DISPLAY_RESOURCES_DISPLAY_RESOURCE_PROVIDER_NULL_H_
#define LOOM_SERVICE_DISPLAY_RESOURCES_DISPLAY_RESOURCE_PROVIDER_NULL_H_

#include <vector>

#include "loom/service/display/resources/display_resource_provider.h"

namespace loom {

// The provider of a display that draws nothing: it imports resources and returns them.
class DisplayResourceProviderNull : public DisplayResourceProvider {
 public:
  DisplayResourceProviderNull();
  ~DisplayResourceProviderNull() override;

 private:
  // Nothing locks resources or attaches fences here, so every resource goes back at once.
  std::vector<ReturnedResource> DeleteAndReturnUnusedResourcesToChildImpl(
      Child& child_info, DeleteStyle style, const std::vector<ResourceId>& unused) override;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_RESOURCES_DISPLAY_RESOURCE_PROVIDER_NULL_H_
