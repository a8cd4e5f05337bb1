#ifndef TESTING_BEGIN_FRAME_MANUAL_BEGIN_FRAME_SOURCE_H_
#define TESTING_BEGIN_FRAME_MANUAL_BEGIN_FRAME_SOURCE_H_

#include <cstdint>

#include "platform/base/time/time.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/begin_frame/external_begin_frame_source.h"

namespace loom {

// A begin-frame source that ticks only when the test says so. It behaves as an external source
// (observers that join late get the last frame as a missed one) and records what its users tell
// it: whether it needs frames, finished frames, the deadline-offset source and the preferred
// interval.
class ManualBeginFrameSource : public ExternalBeginFrameSourceClient,
                               public ExternalBeginFrameSource {
 public:
  explicit ManualBeginFrameSource(uint32_t restart_id = 0);
  ~ManualBeginFrameSource() override;

  // NORMAL args with this source's id and the next sequence number, due one interval after
  // `frame_time`.
  BeginFrameArgs CreateBeginFrameArgs(base::TimeTicks frame_time,
                                      base::TimeDelta interval = BeginFrameArgs::DefaultInterval());
  // Creates the next frame's args, hands them to the observers and returns them.
  BeginFrameArgs Tick(base::TimeTicks frame_time,
                      base::TimeDelta interval = BeginFrameArgs::DefaultInterval());

  // BeginFrameSource:
  void DidFinishFrame(BeginFrameObserver* obs) override;
  void SetDynamicBeginFrameDeadlineOffsetSource(
      DynamicBeginFrameDeadlineOffsetSource* offset_source) override;
  void SetPreferredInterval(base::TimeDelta interval) override;

  bool needs_begin_frames() const { return needs_begin_frames_; }
  int did_finish_frame_count() const { return did_finish_frame_count_; }
  BeginFrameObserver* last_finished_observer() const { return last_finished_observer_; }
  DynamicBeginFrameDeadlineOffsetSource* deadline_offset_source() const {
    return deadline_offset_source_;
  }
  base::TimeDelta preferred_interval() const { return preferred_interval_; }

 private:
  // ExternalBeginFrameSourceClient:
  void OnNeedsBeginFrames(bool needs_begin_frames) override;

  uint64_t next_sequence_number_ = BeginFrameArgs::kStartingFrameNumber;
  bool needs_begin_frames_ = false;
  int did_finish_frame_count_ = 0;
  BeginFrameObserver* last_finished_observer_ = nullptr;
  DynamicBeginFrameDeadlineOffsetSource* deadline_offset_source_ = nullptr;
  base::TimeDelta preferred_interval_;
};

}  // namespace loom

#endif  // TESTING_BEGIN_FRAME_MANUAL_BEGIN_FRAME_SOURCE_H_
