#ifndef TESTING_BEGIN_FRAME_RECORDING_BEGIN_FRAME_OBSERVER_H_
#define TESTING_BEGIN_FRAME_RECORDING_BEGIN_FRAME_OBSERVER_H_

#include <vector>

#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/begin_frame/begin_frame_observer.h"
#include "platform/frame/begin_frame/begin_frame_source.h"

namespace loom {

// Records the begin frames and pause changes it is given and uses every frame. With a source
// set, it finishes each frame on that source before returning.
class RecordingBeginFrameObserver : public BeginFrameObserver {
 public:
  RecordingBeginFrameObserver() = default;
  RecordingBeginFrameObserver(const RecordingBeginFrameObserver&) = delete;
  RecordingBeginFrameObserver& operator=(const RecordingBeginFrameObserver&) = delete;
  ~RecordingBeginFrameObserver() override = default;

  // BeginFrameObserver:
  void OnBeginFrame(const BeginFrameArgs& args) override {
    received_.push_back(args);
    last_used_ = args;
    if (finish_on_source_) finish_on_source_->DidFinishFrame(this);
  }
  const BeginFrameArgs& LastUsedBeginFrameArgs() const override { return last_used_; }
  void OnBeginFrameSourcePausedChanged(bool paused) override { paused_changes_.push_back(paused); }
  bool WantsAnimateOnlyBeginFrames() const override { return wants_animate_only_; }

  const std::vector<BeginFrameArgs>& received() const { return received_; }
  const std::vector<bool>& paused_changes() const { return paused_changes_; }
  void clear() { received_.clear(); }

  void set_wants_animate_only(bool wants) { wants_animate_only_ = wants; }
  // Null stops finishing frames automatically.
  void set_finish_frames_on(BeginFrameSource* source) { finish_on_source_ = source; }

 private:
  std::vector<BeginFrameArgs> received_;
  std::vector<bool> paused_changes_;
  BeginFrameArgs last_used_;
  bool wants_animate_only_ = false;
  BeginFrameSource* finish_on_source_ = nullptr;
};

}  // namespace loom

#endif  // TESTING_BEGIN_FRAME_RECORDING_BEGIN_FRAME_OBSERVER_H_
