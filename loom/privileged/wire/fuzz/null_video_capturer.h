/*
 * Gives the capturer stub a stateless receiver with empty method bodies, so a fuzz run exercises
 * decoding and dispatch without any capture work. Calls may come in any order and number, since
 * none depends on an earlier one.
 */
#ifndef LOOM_PRIVILEGED_WIRE_FUZZ_NULL_VIDEO_CAPTURER_H_
#define LOOM_PRIVILEGED_WIRE_FUZZ_NULL_VIDEO_CAPTURER_H_

#include <cstdint>
#include <optional>

#include "loom/privileged/wire/frame_sink_video_capture.weft.h"

namespace loom::fuzz {

// A capturer that drops every request, for fuzzers that only exercise the readers and stubs.
class NullFrameSinkVideoCapturer : public wire::FrameSinkVideoCapturer {
 public:
  void SetFormat(media::VideoPixelFormat) override {}
  void SetMinCapturePeriod(base::TimeDelta) override {}
  void SetMinSizeChangePeriod(base::TimeDelta) override {}
  void SetResolutionConstraints(gfx::Size, gfx::Size, bool) override {}
  void SetAutoThrottlingEnabled(bool) override {}
  void ChangeTarget(std::optional<VideoCaptureTarget>, uint32_t) override {}
  // The consumer endpoint is not kept: the parameter is destroyed once the call is over, so no
  // frames or stop notice are ever sent to it.
  void Start(weft::PendingRemote<wire::FrameSinkVideoConsumer>,
             wire::BufferFormatPreference) override {}
  void Stop() override {}
  void RequestRefreshFrame() override {}
  void CreateOverlay(int32_t, weft::PendingReceiver<wire::FrameSinkVideoCaptureOverlay>) override {
  }
};

}  // namespace loom::fuzz

#endif  // LOOM_PRIVILEGED_WIRE_FUZZ_NULL_VIDEO_CAPTURER_H_
