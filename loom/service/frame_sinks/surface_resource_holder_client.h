#ifndef LOOM_SERVICE_FRAME_SINKS_SURFACE_RESOURCE_HOLDER_CLIENT_H_
#define LOOM_SERVICE_FRAME_SINKS_SURFACE_RESOURCE_HOLDER_CLIENT_H_

#include <vector>

#include "loom/service/service_export.h"
#include "platform/frame/resources/returned_resource.h"

namespace loom {

// Receives the resources that nothing in the service uses any more.
class LOOM_SERVICE_EXPORT SurfaceResourceHolderClient {
 public:
  virtual ~SurfaceResourceHolderClient() = default;

  virtual void ReturnResources(std::vector<ReturnedResource> resources) = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_SURFACE_RESOURCE_HOLDER_CLIENT_H_
