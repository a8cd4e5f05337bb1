#ifndef TESTING_FRAME_SINKS_RECORDING_CAPTURE_CLIENT_H_
#define TESTING_FRAME_SINKS_RECORDING_CAPTURE_CLIENT_H_

#include <utility>
#include <vector>

#include "loom/service/frame_sinks/video_capture/capturable_frame_sink.h"
#include "platform/base/callback.h"

namespace loom {

// A capturer that records the damage it is told of. Whether it reports capture as started is
// the test's to set; `on_damage`, when set, runs inside every OnFrameDamaged, as a capturer
// that asks for a copy there would.
class RecordingCaptureClient : public CapturableFrameSink::Client {
 public:
  struct Damage {
    gfx::Size root_render_pass_size;
    gfx::Rect damage_rect;
    base::TimeTicks expected_display_time;
    CompositorFrameMetadata frame_metadata;
  };

  RecordingCaptureClient();
  RecordingCaptureClient(const RecordingCaptureClient&) = delete;
  RecordingCaptureClient& operator=(const RecordingCaptureClient&) = delete;
  ~RecordingCaptureClient() override;

  void set_capture_started(bool started) { capture_started_ = started; }
  void set_on_damage(base::RepeatingClosure on_damage) { on_damage_ = std::move(on_damage); }
  const std::vector<Damage>& damages() const { return damages_; }

  // CapturableFrameSink::Client:
  void OnFrameDamaged(const gfx::Size& root_render_pass_size, const gfx::Rect& damage_rect,
                      base::TimeTicks expected_display_time,
                      const CompositorFrameMetadata& frame_metadata) override;
  bool IsVideoCaptureStarted() override { return capture_started_; }

 private:
  bool capture_started_ = false;
  base::RepeatingClosure on_damage_;
  std::vector<Damage> damages_;
};

}  // namespace loom

#endif  // TESTING_FRAME_SINKS_RECORDING_CAPTURE_CLIENT_H_
