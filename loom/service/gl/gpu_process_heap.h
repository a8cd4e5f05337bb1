#ifndef LOOM_SERVICE_GL_GPU_PROCESS_HEAP_H_
#define LOOM_SERVICE_GL_GPU_PROCESS_HEAP_H_

#include "loom/service/service_export.h"

namespace loom {

// Fixes the C library's heap thresholds for a process that draws with GL, so that the
// temporary buffers a frame allocates and frees stay mapped for the next frame. The thresholds
// hold for the whole process, so the service never sets them itself: a GPU process's `main`
// calls this as it starts, and so do the benchmarks that draw as the GPU process does, so that
// their figures do not depend on what ran before. Idempotent; does nothing on other C
// libraries.
LOOM_SERVICE_EXPORT void SetGpuProcessHeapThresholds();

}  // namespace loom

#endif  // LOOM_SERVICE_GL_GPU_PROCESS_HEAP_H_
