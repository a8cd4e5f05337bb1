/*
 * Maps resource ids to plain records that a test fills in, and reads one field of a record for
 * each lookup. A test adds a resource before the code under test asks about it; the candidate
 * query alone tolerates an id that was not added.
 */
#ifndef TESTING_DISPLAY_FAKE_OVERLAY_RESOURCE_PROVIDER_H_
#define TESTING_DISPLAY_FAKE_OVERLAY_RESOURCE_PROVIDER_H_

#include <map>
#include <optional>

#include "platform/frame/ids/resource_id.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/hdr_metadata.h"
#include "platform/gpu/mailbox.h"

namespace loom {

// Answers the resource lookups that overlay candidates make of a display resource provider,
// from resources a test adds.
class FakeOverlayResourceProvider {
 public:
  struct Resource {
    bool is_overlay_candidate = true;
    gfx::BufferFormat format = gfx::BufferFormat::RGBA_8888;
    gfx::ColorSpace color_space;
    std::optional<gfx::HDRMetadata> hdr_metadata;
    gfx::Size size;
    gpu::Mailbox mailbox;
    SurfaceId surface_id;
  };

  // Adding an id again replaces its whole record.
  void Add(ResourceId id, const Resource& resource) { resources_[id] = resource; }

  // An unknown id is simply no candidate, whereas the lookups below use at(), which throws
  // std::out_of_range for one.
  bool IsOverlayCandidate(ResourceId id) const {
    auto it = resources_.find(id);
    return it != resources_.end() && it->second.is_overlay_candidate;
  }
  gfx::BufferFormat GetBufferFormat(ResourceId id) const { return resources_.at(id).format; }
  // The reference points into the map and stays valid as other ids are added, since std::map does
  // not move its nodes.
  const gfx::ColorSpace& GetColorSpace(ResourceId id) const {
    return resources_.at(id).color_space;
  }
  const std::optional<gfx::HDRMetadata>& GetHDRMetadata(ResourceId id) const {
    return resources_.at(id).hdr_metadata;
  }
  gfx::Size GetResourceBackedSize(ResourceId id) const { return resources_.at(id).size; }
  gpu::Mailbox GetMailbox(ResourceId id) const { return resources_.at(id).mailbox; }
  SurfaceId GetSurfaceId(ResourceId id) const { return resources_.at(id).surface_id; }

 private:
  std::map<ResourceId, Resource> resources_;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_FAKE_OVERLAY_RESOURCE_PROVIDER_H_
