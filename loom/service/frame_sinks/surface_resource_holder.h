#ifndef LOOM_SERVICE_FRAME_SINKS_SURFACE_RESOURCE_HOLDER_H_
#define LOOM_SERVICE_FRAME_SINKS_SURFACE_RESOURCE_HOLDER_H_

#include <cstdint>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "loom/service/service_export.h"
#include "platform/frame/ids/resource_id.h"
#include "platform/frame/resources/returned_resource.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/gpu/sync_token.h"

namespace loom {

class SurfaceResourceHolderClient;

// Counts, per resource id, how often a client sent the resource and how many holders in the
// service still use it, and hands the id back once the last holder lets go.
class LOOM_SERVICE_EXPORT SurfaceResourceHolder {
 public:
  explicit SurfaceResourceHolder(SurfaceResourceHolderClient* client);
  SurfaceResourceHolder(const SurfaceResourceHolder&) = delete;
  SurfaceResourceHolder& operator=(const SurfaceResourceHolder&) = delete;
  ~SurfaceResourceHolder();

  // Forgets every resource without returning any.
  void Reset();
  void ReceiveFromChild(const std::vector<TransferableResource>& resources);
  void RefResources(const std::vector<TransferableResource>& resources);
  void UnrefResources(std::vector<ReturnedResource> resources);

 private:
  struct ResourceRefs {
    // Becomes the count of the return, so the client knows how many sends it settles.
    int32_t refs_received_from_child = 0;
    int32_t refs_holding_resource_alive = 0;
    gpu::SyncToken sync_token;
  };

  SurfaceResourceHolderClient* const client_;
  // Open addressing: no allocation per resource on the per-frame path.
  absl::flat_hash_map<ResourceId, ResourceRefs, ResourceIdHasher> resource_id_info_map_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_SURFACE_RESOURCE_HOLDER_H_
