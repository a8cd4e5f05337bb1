#ifndef TESTING_DISPLAY_RECORDING_DEBUG_OUTPUT_H_
#define TESTING_DISPLAY_RECORDING_DEBUG_OUTPUT_H_

#include <utility>
#include <vector>

#include "loom/service/debugger/loom_debug_output.h"
#include "platform/base/values.h"

namespace loom {

// A connected debug stream that keeps every frame document it is sent in `documents`.
class RecordingDebugOutput : public LoomDebugOutput {
 public:
  explicit RecordingDebugOutput(std::vector<base::Value>* documents) : documents_(documents) {}
  void LogFrame(base::Value frame_data) override { documents_->push_back(std::move(frame_data)); }
  bool is_connected() const override { return true; }

 private:
  std::vector<base::Value>* const documents_;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_RECORDING_DEBUG_OUTPUT_H_
