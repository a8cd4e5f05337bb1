#ifndef TESTING_FRAME_SINKS_RECORDING_FRAME_SINK_CAPTURE_MANAGER_H_
#define TESTING_FRAME_SINKS_RECORDING_FRAME_SINK_CAPTURE_MANAGER_H_

#include <string>
#include <vector>

#include "loom/service/frame_sinks/frame_sink_capture_manager.h"

namespace loom {

// Records capture notices as "started <id>" and "stopped <id>", in order, and the thread ids it
// is asked to verify; it verifies them as the test says.
class RecordingFrameSinkCaptureManager : public FrameSinkCaptureManager {
 public:
  RecordingFrameSinkCaptureManager();
  RecordingFrameSinkCaptureManager(const RecordingFrameSinkCaptureManager&) = delete;
  RecordingFrameSinkCaptureManager& operator=(const RecordingFrameSinkCaptureManager&) = delete;
  ~RecordingFrameSinkCaptureManager() override;

  void set_verify_thread_ids(bool verify) { verify_thread_ids_ = verify; }
  const std::vector<std::string>& notices() const { return notices_; }
  const std::vector<base::flat_set<int32_t>>& verified_thread_ids() const {
    return verified_thread_ids_;
  }

  // FrameSinkCaptureManager:
  void OnCaptureStarted(const FrameSinkId& frame_sink_id) override;
  void OnCaptureStopped(const FrameSinkId& frame_sink_id) override;
  bool VerifySandboxedThreadIds(base::flat_set<int32_t> thread_ids) override;

 private:
  bool verify_thread_ids_ = true;
  std::vector<std::string> notices_;
  std::vector<base::flat_set<int32_t>> verified_thread_ids_;
};

}  // namespace loom

#endif  // TESTING_FRAME_SINKS_RECORDING_FRAME_SINK_CAPTURE_MANAGER_H_
