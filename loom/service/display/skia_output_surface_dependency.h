#ifndef LOOM_SERVICE_DISPLAY_SKIA_OUTPUT_SURFACE_DEPENDENCY_H_
#define LOOM_SERVICE_DISPLAY_SKIA_OUTPUT_SURFACE_DEPENDENCY_H_

#include <memory>

#include "platform/gpu/command_buffer/service/single_task_sequence.h"

namespace loom {

// How a display that draws with Skia reaches the GPU service. Implemented by the GPU service's
// side; lives inside the display's memory and task controller.
class SkiaOutputSurfaceDependency {
 public:
  virtual ~SkiaOutputSurfaceDependency() = default;

  // A new sequence of the GPU scheduler for the display's GPU work.
  virtual std::unique_ptr<gpu::SingleTaskSequence> CreateSequence() = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_SKIA_OUTPUT_SURFACE_DEPENDENCY_H_
