// What the frame-sink manager does for capture and video activity: it keeps the video
// capturers and resolves their targets to sinks, answers the sinks' questions about their clients' threads, and keeps the
// video detector that the browser listens to.

#include <memory>
#include <span>
#include <utility>
#include <variant>

#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "loom/service/frame_sinks/video_capture/frame_sink_video_capturer_impl.h"
#include "loom/service/frame_sinks/video_detector.h"
#include "platform/base/process/process_handle.h"
#include "platform/base/time/default_tick_clock.h"
#include "platform/media/capture/video_capture_oracle.h"

namespace loom {

namespace {

// No platform this builds for can tell which process a thread belongs to, so a sandboxed
// client's word is never taken.
bool ThreadsBelongToProcesses(std::span<const base::ProcessId>, const base::flat_set<int32_t>&) {
  return false;
}

}  // namespace

bool FrameSinkManagerImpl::VerifySandboxedThreadIds(base::flat_set<int32_t> thread_ids) {
  const base::ProcessId process_ids[] = {static_cast<base::ProcessId>(host_pid_),
                                         base::GetCurrentProcId()};
  return ThreadsBelongToProcesses(process_ids, thread_ids);
}

void FrameSinkManagerImpl::CreateVideoCapturer(
    weft::PendingReceiver<wire::FrameSinkVideoCapturer> receiver) {
  auto capturer = std::make_unique<FrameSinkVideoCapturerImpl>(
      this, gmb_video_frame_pool_context_provider_, std::move(receiver),
      std::make_unique<media::VideoCaptureOracle>(/*enable_auto_throttling=*/true),
      log_capture_pipeline_);
  FrameSinkVideoCapturerImpl* address = capturer.get();
  capturers_.emplace(address, std::move(capturer));
}

void FrameSinkManagerImpl::OnCapturerConnectionLost(FrameSinkVideoCapturerImpl* capturer) {
  auto it = capturers_.find(capturer);
  if (it == capturers_.end()) return;
  // Out of the registry first, so that nothing its destruction reaches finds it half gone.
  std::unique_ptr<FrameSinkVideoCapturerImpl> owned = std::move(it->second);
  capturers_.erase(it);
}

CapturableFrameSink* FrameSinkManagerImpl::FindCapturableFrameSink(
    const VideoCaptureTarget& target) const {
  if (const base::Token* crop_id = std::get_if<base::Token>(&target.sub_target)) {
    for (const auto& [id, support] : supports_) {
      if (support->last_capture_bounds().bounds().contains(*crop_id)) return support;
    }
    return nullptr;
  }
  if (!target.frame_sink_id.is_valid()) return nullptr;
  return GetFrameSinkForId(target.frame_sink_id);
}

void FrameSinkManagerImpl::AddVideoDetectorObserver(
    weft::PendingRemote<wire::VideoDetectorObserver> observer) {
  if (!video_detector_) {
    video_detector_ = std::make_unique<VideoDetector>(
        GetRegisteredFrameSinkIds(), &surface_manager_, base::DefaultTickClock::GetInstance());
  }
  video_detector_->AddObserver(std::move(observer));
}

VideoDetector* FrameSinkManagerImpl::CreateVideoDetectorForTesting(
    const base::TickClock* tick_clock, base::scoped_refptr<base::SequencedTaskRunner> task_runner) {
  video_detector_ = std::make_unique<VideoDetector>(GetRegisteredFrameSinkIds(), &surface_manager_,
                                                    tick_clock, std::move(task_runner));
  return video_detector_.get();
}

}  // namespace loom
