#ifndef PLATFORM_FRAME_BEGIN_FRAME_DELAY_BASED_BEGIN_FRAME_SOURCE_H_
#define PLATFORM_FRAME_BEGIN_FRAME_DELAY_BASED_BEGIN_FRAME_SOURCE_H_

#include <cstdint>
#include <memory>

#include "platform/base/containers/observer_list.h"
#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/begin_frame/begin_frame_args_generator.h"
#include "platform/frame/begin_frame/delay_based_time_source.h"
#include "platform/frame/begin_frame/synthetic_begin_frame_source.h"

namespace loom {

// Issues a begin frame at every vsync time (timebase + n x interval) while it has observers.
// An observer that joins between ticks is handed the frame under way as a missed frame.
// Frames are withheld while the GPU is busy.
class LOOM_PLATFORM_EXPORT DelayBasedBeginFrameSource : public SyntheticBeginFrameSource,
                                                        public DelayBasedTimeSourceClient {
 public:
  DelayBasedBeginFrameSource(std::unique_ptr<DelayBasedTimeSource> time_source,
                             uint32_t restart_id);
  ~DelayBasedBeginFrameSource() override;

  // BeginFrameSource:
  void DidFinishFrame(BeginFrameObserver*) override {}
  void AddObserver(BeginFrameObserver* obs) override;
  void RemoveObserver(BeginFrameObserver* obs) override;
  void SetDynamicBeginFrameDeadlineOffsetSource(
      DynamicBeginFrameDeadlineOffsetSource* offset_source) override;

  // SyntheticBeginFrameSource. A non-positive interval means the default one.
  void OnUpdateVSyncParameters(base::TimeTicks timebase, base::TimeDelta interval) override;

  // DelayBasedTimeSourceClient:
  void OnTimerTick() override;

 private:
  // The args of the frame starting at `frame_time`; those of the last frame when it is not later.
  BeginFrameArgs ArgsForFrameAt(base::TimeTicks frame_time);

  const std::unique_ptr<DelayBasedTimeSource> time_source_;
  BeginFrameArgsGenerator generator_;
  base::ObserverList<BeginFrameObserver> observers_;
  BeginFrameArgs last_begin_frame_args_;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_BEGIN_FRAME_DELAY_BASED_BEGIN_FRAME_SOURCE_H_
