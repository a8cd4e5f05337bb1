#ifndef LOOM_SERVICE_GL_GPU_PROCESS_HEAP_H_
#define LOOM_SERVICE_GL_GPU_PROCESS_HEAP_H_

#include "loom/service/service_export.h"

namespace loom {

// Fixes the C library's heap thresholds for a process that draws with GL, so that the
// temporary buffers a frame allocates and frees stay mapped for the next frame. The GPU
// service does it as it starts unless its embedder declines; benchmarks that draw as the GPU
// process does call it at theirs, so that their figures do not depend on what ran before.
// Idempotent; does nothing on other C libraries.
LOOM_SERVICE_EXPORT void SetGpuProcessHeapThresholds();

// Whether the GPU service sets the thresholds above as it starts. They hold for the whole
// process, so an embedder that tunes its heap itself, or shares its process with other work,
// keeps its own.
enum class GpuProcessHeap {
  kSetThresholds,
  kLeaveAsIs,
};

}  // namespace loom

#endif  // LOOM_SERVICE_GL_GPU_PROCESS_HEAP_H_
