#ifndef PLATFORM_FRAME_IDS_COMPOSITOR_RENDER_PASS_ID_H_
#define PLATFORM_FRAME_IDS_COMPOSITOR_RENDER_PASS_ID_H_

#include <cstddef>
#include <cstdint>

#include "absl/hash/hash.h"
#include "platform/base/types/id_type.h"

namespace loom {

class CompositorRenderPass;

// A client's id of a render pass within its frames; 0 means no pass.
using CompositorRenderPassId = base::IdTypeU64<CompositorRenderPass>;

// Mixes the bits: clients number their passes 1, 2, 3..., which open-addressing tables cluster.
struct CompositorRenderPassIdHasher {
  size_t operator()(CompositorRenderPassId id) const {
    return absl::Hash<uint64_t>()(id.GetUnsafeValue());
  }
};

}  // namespace loom

#endif  // PLATFORM_FRAME_IDS_COMPOSITOR_RENDER_PASS_ID_H_
