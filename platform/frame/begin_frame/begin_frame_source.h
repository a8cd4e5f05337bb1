#ifndef PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_SOURCE_H_
#define PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_SOURCE_H_

#include <cstdint>

#include "platform/base/containers/observer_list.h"
#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"
#include "platform/frame/begin_frame/begin_frame_args.h"

namespace loom {

class BeginFrameObserver;
class BeginFrameSourceObserver;
class DynamicBeginFrameDeadlineOffsetSource;

// Issues begin frames to its observers. Used on one sequence.
//
// Each source has an id unique in the process; its upper 32 bits are the restart id, so that ids
// stay unique across restarts of the process that hosts the sources.
class LOOM_PLATFORM_EXPORT BeginFrameSource {
 public:
  class BeginFrameArgsGenerator;

  explicit BeginFrameSource(uint32_t restart_id);
  BeginFrameSource(const BeginFrameSource&) = delete;
  BeginFrameSource& operator=(const BeginFrameSource&) = delete;
  virtual ~BeginFrameSource();

  // The observer has finished its work for the frame it was last given.
  virtual void DidFinishFrame(BeginFrameObserver* obs) = 0;
  // May hand the observer a missed frame before returning.
  virtual void AddObserver(BeginFrameObserver* obs) = 0;
  virtual void RemoveObserver(BeginFrameObserver* obs) = 0;

  // State observers are not owned and must be removed before they die.
  void AddStateObserver(BeginFrameSourceObserver* observer);
  void RemoveStateObserver(BeginFrameSourceObserver* observer);

  // The offset source is not owned and is held weakly.
  virtual void SetDynamicBeginFrameDeadlineOffsetSource(
      DynamicBeginFrameDeadlineOffsetSource* offset_source);

  // While the GPU is busy, timer-driven sources withhold begin frames.
  void SetIsGpuBusy(bool busy);
  bool is_gpu_busy() const { return is_gpu_busy_; }

  // The interval the consumer of the frames would like; sources that cannot follow ignore it.
  virtual void SetPreferredInterval(base::TimeDelta interval);

  uint64_t source_id() const { return source_id_; }

 protected:
  // Answers whether the GPU is busy; if so, OnGpuNoLongerBusy runs once it is not.
  bool RequestCallbackOnGpuAvailable();
  virtual void OnGpuNoLongerBusy();

  // Tells the state observers when the source starts or stops producing begin frames.
  void SetBeginFramesRequested(bool requested);

  // Hands `args` to `obs` unless it does not take animate-only frames, or already used this
  // frame or a later one of the same source, or the frame is a missed one and not newer.
  // Answers whether it was handed over.
  static bool FilterAndIssueBeginFrame(BeginFrameObserver* obs, const BeginFrameArgs& args);

 private:
  const uint64_t source_id_;
  base::ObserverList<BeginFrameSourceObserver> state_observers_;
  bool begin_frames_requested_ = false;
  bool is_gpu_busy_ = false;
  bool callback_on_gpu_available_requested_ = false;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_SOURCE_H_
