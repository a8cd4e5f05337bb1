#ifndef PLATFORM_FRAME_FRAME_COMPOSITOR_FRAME_METADATA_H_
#define PLATFORM_FRAME_FRAME_COMPOSITOR_FRAME_METADATA_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"
#include "platform/frame/begin_frame/begin_frame_ack.h"
#include "platform/frame/frame/compositor_frame_transition_directive.h"
#include "platform/frame/frame/frame_deadline.h"
#include "platform/frame/frame/region_capture_bounds.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/frame/ids/surface_range.h"
#include "platform/gfx/content_color_usage.h"
#include "platform/gfx/delegated_ink_metadata.h"
#include "platform/gfx/geometry/point_f.h"
#include "platform/gfx/geometry/size_f.h"
#include "platform/gfx/overlay_transform.h"
#include "platform/skia/sk_color.h"
#include "ui/latency/latency_info.h"

namespace loom {

// What a frame says besides its passes and resources: the page's scale and scroll state, the
// surfaces it embeds and waits for, the begin frame it answers and hints for presenting it.
// Movable; copies are made with Clone.
class LOOM_PLATFORM_EXPORT CompositorFrameMetadata {
 public:
  CompositorFrameMetadata();
  CompositorFrameMetadata(CompositorFrameMetadata&& other);
  CompositorFrameMetadata& operator=(CompositorFrameMetadata&& other);
  ~CompositorFrameMetadata();

  CompositorFrameMetadata Clone() const;

  float device_scale_factor = 0.0f;
  gfx::PointF root_scroll_offset;
  float page_scale_factor = 0.0f;
  gfx::SizeF scrollable_viewport_size;
  gfx::ContentColorUsage content_color_usage = gfx::ContentColorUsage::kSRGB;
  bool may_contain_video = false;
  // Whether the client may be throttled while its earlier frames are still undrawn.
  bool may_throttle_if_undrawn_frames = true;
  bool is_resourceless_software_draw_with_scroll_or_animation = false;
  // Shown where the root pass leaves gaps, for example beside a smaller fallback surface.
  SkColor root_background_color = SK_ColorWHITE;
  std::vector<ui::LatencyInfo> latency_info;
  // The surfaces the frame's surface quads may show.
  std::vector<SurfaceRange> referenced_surfaces;
  // The surfaces that must have content before this frame activates, and for how long to
  // wait for them.
  std::vector<SurfaceId> activation_dependencies;
  FrameDeadline deadline;
  BeginFrameAck begin_frame_ack;
  // The client's name for this frame; 0 is invalid.
  uint32_t frame_token = 0;
  bool send_frame_token_to_embedder = false;
  std::optional<float> top_controls_visible_height;
  float min_page_scale_factor = 0.0f;
  std::optional<base::TimeDelta> preferred_frame_interval;
  gfx::OverlayTransform display_transform_hint = gfx::OVERLAY_TRANSFORM_NONE;
  std::unique_ptr<gfx::DelegatedInkMetadata> delegated_ink_metadata;
  std::vector<CompositorFrameTransitionDirective> transition_directives;
  RegionCaptureBounds capture_bounds;
  // Whether quads of the frame stand for shared elements of a transition.
  bool has_shared_element_resources = false;

 private:
  CompositorFrameMetadata(const CompositorFrameMetadata& other);
  CompositorFrameMetadata& operator=(const CompositorFrameMetadata& other) = delete;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_FRAME_COMPOSITOR_FRAME_METADATA_H_
