#ifndef LOOM_SERVICE_TRANSITIONS_TRANSFERABLE_RESOURCE_TRACKER_H_
#define LOOM_SERVICE_TRANSITIONS_TRANSFERABLE_RESOURCE_TRACKER_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "loom/service/service_export.h"
#include "loom/service/transitions/surface_saved_frame.h"
#include "platform/base/callback.h"
#include "platform/base/sequence_checker.h"
#include "platform/frame/ids/resource_id.h"
#include "platform/frame/ids/shared_element_resource_id.h"
#include "platform/frame/resources/transferable_resource.h"

namespace loom {

class SharedBitmapManager;

// Lends the pictures of saved frames to the display as transferable resources with ids from
// the range clients never use, counts the references the display takes and gives back, and
// releases each picture when its last reference goes. Compositor thread only.
class LOOM_SERVICE_EXPORT TransferableResourceTracker {
 public:
  // A lent picture and where it goes.
  struct LOOM_SERVICE_EXPORT PositionedResource {
    TransferableResource resource;
    SurfaceSavedFrame::RenderPassDrawData draw_data;
  };

  // The resources of one imported saved frame.
  struct LOOM_SERVICE_EXPORT ResourceFrame {
    ResourceFrame();
    ResourceFrame(const ResourceFrame&) = delete;
    ResourceFrame& operator=(const ResourceFrame&) = delete;
    ResourceFrame(ResourceFrame&&);
    ResourceFrame& operator=(ResourceFrame&&);
    ~ResourceFrame();

    PositionedResource root_resource;
    // One slot per shared element of the save directive, in its order.
    std::vector<std::optional<PositionedResource>> element_resources;
    std::map<SharedElementResourceId, TransferableResource> resources_by_element_id;
  };

  // `bitmap_manager` must outlive the tracker.
  explicit TransferableResourceTracker(SharedBitmapManager* bitmap_manager);
  TransferableResourceTracker(const TransferableResourceTracker&) = delete;
  TransferableResourceTracker& operator=(const TransferableResourceTracker&) = delete;
  ~TransferableResourceTracker();

  // Imports every picture of a valid saved frame, which it consumes; a save that expected no
  // picture gives a frame without element pictures. None when the reserved ids cannot hold
  // them all: what was imported is released again.
  [[nodiscard]] std::optional<ResourceFrame> ImportResources(
      std::unique_ptr<SurfaceSavedFrame> saved_frame);

  // Drops the import's own reference of each of the frame's resources.
  void ReturnFrame(const ResourceFrame& frame);
  void RefResource(ResourceId id);
  void UnrefResource(ResourceId id, int count);

  bool is_empty() const { return resources_.empty(); }
  size_t num_resources_for_testing() const { return resources_.size(); }

 private:
  using ReleaseCallback = base::OnceCallback<void(const TransferableResource&)>;

  struct TrackedResource {
    TransferableResource resource;
    ReleaseCallback release_callback;
    int32_t ref_count = 0;
  };
  using ResourceMap = std::map<ResourceId, TrackedResource>;

  // None, releasing the picture, when no id is free.
  std::optional<PositionedResource> ImportResource(SurfaceSavedFrame::OutputCopyResult result);
  // The id the next import takes; none when every other id of the range is in use, so that
  // no successor is left.
  std::optional<ResourceId> GetNextAvailableResourceId();
  void Erase(ResourceMap::iterator it);

  const uint32_t first_id_;
  uint32_t next_id_;
  SharedBitmapManager* const bitmap_manager_;
  ResourceMap resources_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace loom

#endif  // LOOM_SERVICE_TRANSITIONS_TRANSFERABLE_RESOURCE_TRACKER_H_
