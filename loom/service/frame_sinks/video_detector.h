#ifndef LOOM_SERVICE_FRAME_SINKS_VIDEO_DETECTOR_H_
#define LOOM_SERVICE_FRAME_SINKS_VIDEO_DETECTOR_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "loom/public/wire/video_detector_observer.weft.h"
#include "loom/service/service_export.h"
#include "loom/service/surfaces/surface_observer.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/base/time/tick_clock.h"
#include "platform/base/time/time.h"
#include "platform/base/timer/timer.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/remote_set.h"

namespace loom {

class SurfaceManager;

// Tells its observers when video starts and stops playing in any frame sink: a sink shows
// video once at least kMinFramesPerSecond large updates have fallen within every second for
// kMinVideoDuration; activity ends kVideoTimeout after the last such update of any sink.
// Compositor thread only.
class LOOM_SERVICE_EXPORT VideoDetector : public SurfaceObserver {
 public:
  // The smallest damage, in DIPs, that counts as a video update.
  static constexpr int kMinDamageWidth = 333;
  static constexpr int kMinDamageHeight = 250;
  static constexpr uint32_t kMinFramesPerSecond = 15;
  static constexpr base::TimeDelta kVideoTimeout = base::Seconds(1);
  static constexpr base::TimeDelta kMinVideoDuration = base::Seconds(3);

  // Watches the sinks of `registered_frame_sink_ids`; the timer runs on `task_runner` when one
  // is given, else on the current sequence. `surface_manager` and `tick_clock` must outlive
  // the detector.
  VideoDetector(const std::vector<FrameSinkId>& registered_frame_sink_ids,
                SurfaceManager* surface_manager, const base::TickClock* tick_clock,
                base::scoped_refptr<base::SequencedTaskRunner> task_runner = nullptr);
  VideoDetector(const VideoDetector&) = delete;
  VideoDetector& operator=(const VideoDetector&) = delete;
  ~VideoDetector() override;

  // An observer added while video plays hears at once that it started.
  void AddObserver(weft::PendingRemote<wire::VideoDetectorObserver> observer);
  // A sink registered again starts its history afresh.
  void OnFrameSinkIdRegistered(const FrameSinkId& frame_sink_id);
  void OnFrameSinkIdInvalidated(const FrameSinkId& frame_sink_id);

  // SurfaceObserver:
  void OnSurfaceWillBeDrawn(Surface* surface) override;

 private:
  class ClientInfo;

  void OnVideoActivityEnded();

  bool video_active_ = false;
  const base::TickClock* const tick_clock_;
  base::OneShotTimer inactivity_timer_;
  base::flat_map<FrameSinkId, std::unique_ptr<ClientInfo>> sink_infos_;
  weft::RemoteSet<wire::VideoDetectorObserver> observers_;
  SurfaceManager* const surface_manager_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_VIDEO_DETECTOR_H_
