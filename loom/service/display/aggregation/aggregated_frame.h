#ifndef LOOM_SERVICE_DISPLAY_AGGREGATION_AGGREGATED_FRAME_H_
#define LOOM_SERVICE_DISPLAY_AGGREGATION_AGGREGATED_FRAME_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/gfx/content_color_usage.h"
#include "platform/gfx/delegated_ink_metadata.h"
#include "platform/gfx/geometry/rect.h"
#include "ui/latency/latency_info.h"

namespace base::trace_event {
class TracedValue;
}

namespace loom {

// The frame the surface aggregator makes of a display's surface tree and the display draws.
// Move-only: it owns its passes.
class AggregatedFrame {
 public:
  AggregatedFrame();
  AggregatedFrame(AggregatedFrame&& other);
  AggregatedFrame& operator=(AggregatedFrame&& other);
  AggregatedFrame(const AggregatedFrame&) = delete;
  AggregatedFrame& operator=(const AggregatedFrame&) = delete;
  ~AggregatedFrame();

  // The flags; the passes too when quads are being traced or this file logs verbosely.
  void AsValueInto(base::trace_event::TracedValue* value) const;
  // AsValueInto as formatted JSON.
  std::string ToString() const;

  // Visible height of the top controls, from the root frame's metadata.
  std::optional<float> top_controls_height;
  std::vector<ui::LatencyInfo> latency_infos;
  gfx::ContentColorUsage color_usage = gfx::ContentColorUsage::kSRGB;
  bool has_copy_requests = false;
  bool video_capture_enabled = false;
  bool may_contain_video = false;
  // Damage of each aggregated surface in root target space, for overlay processing.
  std::vector<gfx::Rect> surface_damage_rects;
  std::unique_ptr<gfx::DelegatedInkMetadata> ink_metadata;
  // Drawing order; the root pass is the last.
  AggregatedRenderPassList render_passes;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_AGGREGATION_AGGREGATED_FRAME_H_
