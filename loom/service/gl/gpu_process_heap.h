#ifndef LOOM_SERVICE_GL_GPU_PROCESS_HEAP_H_
#define LOOM_SERVICE_GL_GPU_PROCESS_HEAP_H_

#include "loom/service/service_export.h"

namespace loom {

// Fixes the C library's heap thresholds for a process that draws with GL, so that the
// temporary buffers a frame allocates and frees stay mapped for the next frame. The GPU
// service does it as it starts; benchmarks that draw as the GPU process does call it at theirs,
// so that their figures do not depend on what ran before. Idempotent; does nothing on other C
// libraries.
LOOM_SERVICE_EXPORT void SetGpuProcessHeapThresholds();

}  // namespace loom

#endif  // LOOM_SERVICE_GL_GPU_PROCESS_HEAP_H_
