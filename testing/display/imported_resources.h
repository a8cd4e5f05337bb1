#ifndef TESTING_DISPLAY_IMPORTED_RESOURCES_H_
#define TESTING_DISPLAY_IMPORTED_RESOURCES_H_

#include <cstdint>

#include "loom/service/display/resources/display_resource_provider_null.h"
#include "platform/frame/ids/resource_id.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/frame/resources/resource_format.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

// A real display resource provider with one client whose resources a test imports, for code
// that looks resources up by their local ids.
class ImportedResources {
 public:
  explicit ImportedResources(const SurfaceId& surface_id = SurfaceId());
  ImportedResources(const ImportedResources&) = delete;
  ImportedResources& operator=(const ImportedResources&) = delete;
  ~ImportedResources();

  // A GPU resource that may be shown as an overlay.
  static TransferableResource OverlayResource(const gfx::Size& size,
                                              ResourceFormat format = RGBA_8888);

  // Imports `resource` under the next client id (and a new mailbox when it has none); returns
  // its local id.
  ResourceId Import(TransferableResource resource);

  DisplayResourceProvider* provider() { return &provider_; }

 private:
  DisplayResourceProviderNull provider_;
  const int child_id_;
  uint32_t next_client_id_ = 1;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_IMPORTED_RESOURCES_H_
