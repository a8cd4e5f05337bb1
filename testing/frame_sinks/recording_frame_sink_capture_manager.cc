/*
 * Turns capture notices into strings in one shared list, so a test can check the order of starts
 * and stops across several sinks, and answers thread-id checks with a preset verdict.
 */
#include "testing/frame_sinks/recording_frame_sink_capture_manager.h"

#include <utility>

namespace loom {

RecordingFrameSinkCaptureManager::RecordingFrameSinkCaptureManager() = default;
RecordingFrameSinkCaptureManager::~RecordingFrameSinkCaptureManager() = default;

void RecordingFrameSinkCaptureManager::OnCaptureStarted(const FrameSinkId& frame_sink_id) {
  notices_.push_back("started " + frame_sink_id.ToString());
}

void RecordingFrameSinkCaptureManager::OnCaptureStopped(const FrameSinkId& frame_sink_id) {
  notices_.push_back("stopped " + frame_sink_id.ToString());
}

bool RecordingFrameSinkCaptureManager::VerifySandboxedThreadIds(
    base::flat_set<int32_t> thread_ids) {
  // The set is kept whatever the verdict, one entry for each call.
  verified_thread_ids_.push_back(std::move(thread_ids));
  return verify_thread_ids_;
}

}  // namespace loom
