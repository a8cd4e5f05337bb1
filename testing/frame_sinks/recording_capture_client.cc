/*
 * Stores each damage notice in arrival order, then runs the test's hook, which therefore already
 * finds the new entry in the list.
 */
#include "testing/frame_sinks/recording_capture_client.h"

namespace loom {

RecordingCaptureClient::RecordingCaptureClient() = default;
RecordingCaptureClient::~RecordingCaptureClient() = default;

void RecordingCaptureClient::OnFrameDamaged(const gfx::Size& root_render_pass_size,
                                            const gfx::Rect& damage_rect,
                                            base::TimeTicks expected_display_time,
                                            const CompositorFrameMetadata& frame_metadata) {
  // The entry owns a clone of the metadata, independent of the caller's frame.
  damages_.push_back(
      {root_render_pass_size, damage_rect, expected_display_time, frame_metadata.Clone()});
  if (on_damage_) on_damage_.Run();
}

}  // namespace loom
