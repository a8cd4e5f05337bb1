#ifndef PLATFORM_FRAME_IDS_RESOURCE_ID_H_
#define PLATFORM_FRAME_IDS_RESOURCE_ID_H_

#include <cstddef>
#include <cstdint>

#include "absl/hash/hash.h"
#include "platform/base/types/id_type.h"

namespace loom {

class ResourceIdTypeMarker;

// A client's name for a resource it lends in its frames. 0 is the invalid id; generated ids
// start at 1.
using ResourceId = base::IdTypeU32<ResourceIdTypeMarker>;

constexpr ResourceId kInvalidResourceId;

// Ids from here (2^32 - 1 - 3000) up belong to the resources the service imports for its own
// saved frames: clients never get them and the wire refuses them.
constexpr ResourceId kReservedResourceIdRangeStart = ResourceId::FromUnsafeValue(0xFFFFF447u);

// Mixes the bits: ids are small consecutive numbers, which open-addressing tables cluster.
struct ResourceIdHasher {
  size_t operator()(ResourceId id) const { return absl::Hash<uint32_t>()(id.GetUnsafeValue()); }
};

}  // namespace loom

#endif  // PLATFORM_FRAME_IDS_RESOURCE_ID_H_
