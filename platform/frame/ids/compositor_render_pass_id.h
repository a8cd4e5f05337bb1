#ifndef PLATFORM_FRAME_IDS_COMPOSITOR_RENDER_PASS_ID_H_
#define PLATFORM_FRAME_IDS_COMPOSITOR_RENDER_PASS_ID_H_

#include <cstdint>

#include "platform/base/types/id_type.h"

namespace loom {

class CompositorRenderPass;

// A client's id of a render pass within its frames; 0 means no pass.
using CompositorRenderPassId = base::IdTypeU64<CompositorRenderPass>;

}  // namespace loom

#endif  // PLATFORM_FRAME_IDS_COMPOSITOR_RENDER_PASS_ID_H_
