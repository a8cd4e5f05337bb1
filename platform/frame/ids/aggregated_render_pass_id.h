#ifndef PLATFORM_FRAME_IDS_AGGREGATED_RENDER_PASS_ID_H_
#define PLATFORM_FRAME_IDS_AGGREGATED_RENDER_PASS_ID_H_

#include <cstdint>

#include "platform/base/types/id_type.h"

namespace loom {

class AggregatedRenderPass;

// The id of a render pass in the frames a display draws; 0 means no pass (copy requests use
// it for the root). AggregatedRenderPassId::Generator hands out 1, 2, ... and never reuses.
using AggregatedRenderPassId = base::IdTypeU64<AggregatedRenderPass>;

}  // namespace loom

#endif  // PLATFORM_FRAME_IDS_AGGREGATED_RENDER_PASS_ID_H_
