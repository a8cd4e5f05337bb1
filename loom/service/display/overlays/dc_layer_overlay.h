#ifndef LOOM_SERVICE_DISPLAY_OVERLAYS_DC_LAYER_OVERLAY_H_
#define LOOM_SERVICE_DISPLAY_OVERLAYS_DC_LAYER_OVERLAY_H_

#include <optional>

#include "platform/frame/ids/resource_id.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/transform.h"
#include "platform/gfx/hdr_metadata.h"
#include "platform/gfx/video_types.h"
#include "platform/gpu/mailbox.h"

namespace loom {

// One layer the system compositor shows above (z_order > 0) or below (z_order < 0) the
// display's buffer.
struct DCLayerOverlay {
  static constexpr int kMaxResources = 2;

  // The texture or stream resource, or the Y and UV planes of a video.
  ResourceId resources[kMaxResources] = {};
  // Filled in when the renderer locks the resources.
  gpu::Mailbox mailbox[kMaxResources];
  int z_order = 1;
  // In resource pixels.
  gfx::Rect content_rect;
  // In quad space.
  gfx::Rect quad_rect;
  // Quad space to root target space, flattened to 2-D.
  gfx::Transform transform;
  // In root target space.
  std::optional<gfx::Rect> clip_rect;
  gfx::ColorSpace color_space;
  gfx::ProtectedVideoType protected_video_type = gfx::ProtectedVideoType::kClear;
  gfx::HDRMetadata hdr_metadata;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_OVERLAYS_DC_LAYER_OVERLAY_H_
