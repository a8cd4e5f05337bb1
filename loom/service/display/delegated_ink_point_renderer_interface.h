#ifndef LOOM_SERVICE_DISPLAY_DELEGATED_INK_POINT_RENDERER_INTERFACE_H_
#define LOOM_SERVICE_DISPLAY_DELEGATED_INK_POINT_RENDERER_INTERFACE_H_

#include "platform/gfx/delegated_ink_point.h"

namespace loom {

// The two messages of the ink-point interface, as the browser's pipe delivers them on the
// compositor thread. The wire interface's receiver will stand in front of it.
class DelegatedInkPointRendererInterface {
 public:
  virtual ~DelegatedInkPointRendererInterface() = default;

  virtual void StoreDelegatedInkPoint(const gfx::DelegatedInkPoint& point) = 0;
  virtual void ResetPrediction() = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_DELEGATED_INK_POINT_RENDERER_INTERFACE_H_
