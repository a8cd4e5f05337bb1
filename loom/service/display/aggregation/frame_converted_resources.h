#ifndef LOOM_SERVICE_DISPLAY_AGGREGATION_FRAME_CONVERTED_RESOURCES_H_
#define LOOM_SERVICE_DISPLAY_AGGREGATION_FRAME_CONVERTED_RESOURCES_H_

#include <cstdint>
#include <vector>

#include "platform/frame/ids/resource_id.h"
#include "platform/frame/resources/transferable_resource.h"

namespace loom {

// The resources of one surface's frames that a display converts into its own colour space
// (those in a space other than sRGB and the unset one), frame after frame. An output that keeps
// a converted copy converts a resource on the first frame that draws it, once: a resource the
// frame before did not list is converted now, one it listed is drawn from its copy.
class FrameConvertedResources {
 public:
  FrameConvertedResources();
  FrameConvertedResources(const FrameConvertedResources&) = delete;
  FrameConvertedResources& operator=(const FrameConvertedResources&) = delete;
  ~FrameConvertedResources();

  // A new frame listing `resources`: what the last one listed becomes what it is compared with.
  void StartFrame(const std::vector<TransferableResource>& resources);
  // Whether the frame lists resources to convert that the one before did not.
  bool has_new() const { return !new_.empty(); }
  // The pixels that drawing the resource of child id `id` converts: its area the first time
  // the frame draws a new one, none after or for the others.
  int64_t TakeNewPixels(ResourceId id);

 private:
  struct New {
    ResourceId id;
    int64_t pixels;
  };

  // Sorted child ids.
  std::vector<ResourceId> current_;
  std::vector<ResourceId> previous_;
  // Sorted by id; the pixels are taken once.
  std::vector<New> new_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_AGGREGATION_FRAME_CONVERTED_RESOURCES_H_
