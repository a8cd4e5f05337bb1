#ifndef LOOM_SERVICE_SURFACES_SURFACE_MANAGER_DELEGATE_H_
#define LOOM_SERVICE_SURFACES_SURFACE_MANAGER_DELEGATE_H_

#include <string_view>

#include "loom/service/service_export.h"
#include "platform/frame/ids/frame_sink_id.h"

namespace loom {

// What the surface manager asks of the frame-sink manager that owns it.
class LOOM_SERVICE_EXPORT SurfaceManagerDelegate {
 public:
  virtual ~SurfaceManagerDelegate() = default;

  virtual std::string_view GetFrameSinkDebugLabel(const FrameSinkId& frame_sink_id) const = 0;
  virtual void AggregatedFrameSinksChanged() = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_SURFACES_SURFACE_MANAGER_DELEGATE_H_
