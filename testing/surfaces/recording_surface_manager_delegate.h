#ifndef TESTING_SURFACES_RECORDING_SURFACE_MANAGER_DELEGATE_H_
#define TESTING_SURFACES_RECORDING_SURFACE_MANAGER_DELEGATE_H_

#include <string_view>

#include "loom/service/surfaces/surface_manager_delegate.h"

namespace loom {

// A frame-sink manager stand-in that counts the notices the surface manager passes up.
class RecordingSurfaceManagerDelegate : public SurfaceManagerDelegate {
 public:
  int aggregated_frame_sinks_changed_count() const { return aggregated_frame_sinks_changed_count_; }

  // SurfaceManagerDelegate:
  std::string_view GetFrameSinkDebugLabel(const FrameSinkId&) const override { return {}; }
  void AggregatedFrameSinksChanged() override { ++aggregated_frame_sinks_changed_count_; }

 private:
  int aggregated_frame_sinks_changed_count_ = 0;
};

}  // namespace loom

#endif  // TESTING_SURFACES_RECORDING_SURFACE_MANAGER_DELEGATE_H_
