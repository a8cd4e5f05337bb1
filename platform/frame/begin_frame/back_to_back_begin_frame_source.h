#ifndef PLATFORM_FRAME_BEGIN_FRAME_BACK_TO_BACK_BEGIN_FRAME_SOURCE_H_
#define PLATFORM_FRAME_BEGIN_FRAME_BACK_TO_BACK_BEGIN_FRAME_SOURCE_H_

#include <memory>
#include <vector>

#include "platform/base/containers/flat_set.h"
#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"
#include "platform/base/timer/timer.h"
#include "platform/frame/begin_frame/delay_based_time_source.h"
#include "platform/frame/begin_frame/synthetic_begin_frame_source.h"

namespace loom {

// Runs frames as fast as the observers take them: a new begin frame is posted as soon as every
// observer has finished the previous one (or left), not on a vsync grid. Observers that joined
// meanwhile get the next frame too. An observer still busy a frame interval after a frame was
// issued holds the others no longer: the next frame goes to every observer. Vsync parameters are
// ignored.
class LOOM_PLATFORM_EXPORT BackToBackBeginFrameSource : public SyntheticBeginFrameSource,
                                                        public DelayBasedTimeSourceClient {
 public:
  explicit BackToBackBeginFrameSource(std::unique_ptr<DelayBasedTimeSource> time_source);
  ~BackToBackBeginFrameSource() override;

  // BeginFrameSource:
  void DidFinishFrame(BeginFrameObserver* obs) override;
  void AddObserver(BeginFrameObserver* obs) override;
  void RemoveObserver(BeginFrameObserver* obs) override;

  // SyntheticBeginFrameSource:
  void OnUpdateVSyncParameters(base::TimeTicks, base::TimeDelta) override {}

  // DelayBasedTimeSourceClient:
  void OnTimerTick() override;

 private:
  // BeginFrameSource:
  void OnGpuNoLongerBusy() override;

  // Posts the next frame once every observer is ready for it.
  void MaybeScheduleFrame();
  void OnLateObserversTimeout();

  const std::unique_ptr<DelayBasedTimeSource> time_source_;
  base::flat_set<BeginFrameObserver*> observers_;
  // Observers ready for the next frame.
  base::flat_set<BeginFrameObserver*> pending_observers_;
  // The observers a frame is handed to, kept to reuse its storage.
  std::vector<BeginFrameObserver*> issuing_;
  uint64_t next_sequence_number_ = BeginFrameArgs::kStartingFrameNumber;
  // Runs from each frame until every observer finished it; then late ones count as ready.
  base::OneShotTimer late_observers_timer_;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_BEGIN_FRAME_BACK_TO_BACK_BEGIN_FRAME_SOURCE_H_
