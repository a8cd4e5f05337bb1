/*
 * Keeps two counts per resource id, the client's sends and the references still held. A send
 * raises both, RefResources raises only the second, and UnrefResources lowers the second; at zero
 * the entry goes and the id is returned. Ids without an entry are passed over, so releases that
 * arrive after Reset return nothing.
 */
#include "loom/service/frame_sinks/surface_resource_holder.h"

#include <utility>

#include "loom/service/frame_sinks/surface_resource_holder_client.h"

namespace loom {

SurfaceResourceHolder::SurfaceResourceHolder(SurfaceResourceHolderClient* client)
    : client_(client) {}

SurfaceResourceHolder::~SurfaceResourceHolder() = default;

void SurfaceResourceHolder::Reset() { resource_id_info_map_.clear(); }

void SurfaceResourceHolder::ReceiveFromChild(const std::vector<TransferableResource>& resources) {
  for (const TransferableResource& resource : resources) {
    // The first send creates the entry with zero counts; a repeated send adds to the one there.
    ResourceRefs& refs = resource_id_info_map_[resource.id];
    ++refs.refs_received_from_child;
    ++refs.refs_holding_resource_alive;
  }
}

void SurfaceResourceHolder::RefResources(const std::vector<TransferableResource>& resources) {
  for (const TransferableResource& resource : resources) {
    // Reserved ids belong to the transition driver, which keeps its own counts.
    if (resource.id >= kReservedResourceIdRangeStart) continue;
    auto it = resource_id_info_map_.find(resource.id);
    if (it == resource_id_info_map_.end()) continue;
    ++it->second.refs_holding_resource_alive;
  }
}

void SurfaceResourceHolder::UnrefResources(std::vector<ReturnedResource> resources) {
  std::vector<ReturnedResource> to_return;
  for (ReturnedResource& resource : resources) {
    if (resource.id >= kReservedResourceIdRangeStart) continue;
    auto it = resource_id_info_map_.find(resource.id);
    if (it == resource_id_info_map_.end()) continue;
    ResourceRefs& refs = it->second;
    refs.refs_holding_resource_alive -= resource.count;
    // An empty token says nothing new about when the client may reuse the resource.
    if (resource.sync_token.HasData()) refs.sync_token = resource.sync_token;
    // Two sends and one reference hold 3; releases of 2 and then 1 reach 0, and the return carries
    // count 2, the sends, not the last release's 1.
    if (refs.refs_holding_resource_alive != 0) continue;
    resource.sync_token = refs.sync_token;
    resource.count = refs.refs_received_from_child;
    // Erasing ends the life of `refs`, so the token and count are copied out first.
    resource_id_info_map_.erase(it);
    to_return.push_back(std::move(resource));
  }
  // Runs once per call, even with an empty list.
  client_->ReturnResources(std::move(to_return));
}

}  // namespace loom
