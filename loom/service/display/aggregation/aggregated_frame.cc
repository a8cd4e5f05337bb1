/*
 * Moves an aggregated frame from one owner to the next and writes it out for tracing. Move
 * construction goes through move assignment, so one function settles what the source keeps: its
 * lists and ink metadata leave it, while its flags, colour usage and controls height are copied.
 * ToString only wraps AsValueInto, so both leave the passes out under the same conditions.
 */
#include "loom/service/display/aggregation/aggregated_frame.h"

#include <utility>

#include "platform/base/logging.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/base/trace_event/traced_value.h"

namespace loom {

AggregatedFrame::AggregatedFrame() = default;

AggregatedFrame::AggregatedFrame(AggregatedFrame&& other) { *this = std::move(other); }

AggregatedFrame& AggregatedFrame::operator=(AggregatedFrame&& other) {
  if (this == &other) return *this;
  render_passes.clear();
  ink_metadata.reset();
  surface_damage_rects.clear();
  latency_infos.clear();
  top_controls_height = other.top_controls_height;
  // Exchanging with an empty list leaves the source's list empty for certain; a plain vector move
  // assignment only promises a valid, unspecified state.
  latency_infos = std::exchange(other.latency_infos, {});
  color_usage = other.color_usage;
  has_copy_requests = other.has_copy_requests;
  video_capture_enabled = other.video_capture_enabled;
  may_contain_video = other.may_contain_video;
  surface_damage_rects = std::exchange(other.surface_damage_rects, {});
  ink_metadata = std::move(other.ink_metadata);
  render_passes = std::exchange(other.render_passes, {});
  return *this;
}

AggregatedFrame::~AggregatedFrame() = default;

void AggregatedFrame::AsValueInto(base::trace_event::TracedValue* value) const {
  value->SetBoolean("has_copy_requests", has_copy_requests);
  value->SetBoolean("video_capture_enabled", video_capture_enabled);
  value->SetBoolean("may_contain_video", may_contain_video);

  bool quads_enabled = false;
  TRACE_EVENT_CATEGORY_GROUP_ENABLED(TRACE_DISABLED_BY_DEFAULT("loom.quads"), &quads_enabled);
  // Returning here leaves out the render_passes key altogether, rather than writing an empty
  // array.
  if (!VLOG_IS_ON(3) && !quads_enabled) return;

  value->BeginArray("render_passes");
  for (const auto& pass : render_passes) {
    value->BeginDictionary();
    pass->AsValueInto(value);
    value->EndDictionary();
  }
  value->EndArray();
}

std::string AggregatedFrame::ToString() const {
  base::trace_event::TracedValueJSON value;
  AsValueInto(&value);
  return value.ToFormattedJSON();
}

}  // namespace loom
