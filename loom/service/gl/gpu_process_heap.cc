#include "loom/service/gl/gpu_process_heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace loom {

void SetGpuProcessHeapThresholds() {
#if defined(__GLIBC__)
  // The software rasteriser allocates each frame's binned scene in 64 KiB blocks (megabytes at
  // full HD) and its uploads and read-backs in buffers of hundreds of KiB, and frees them when
  // the frame is done. By default glibc maps buffers above a threshold on their own and gives
  // back free heap above another, so those pages are unmapped and faulted in again every
  // frame; both thresholds also grow with the largest buffer freed so far, which makes a
  // frame's cost depend on what the process did before. Fixed at the ceiling glibc's own rule
  // would reach (a mapping threshold of 32 MiB, trimming above twice that), the heap keeps a
  // frame's temporaries from the start; only larger buffers get mappings of their own.
  constexpr int kMiB = 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, 32 * kMiB);
  mallopt(M_TRIM_THRESHOLD, 64 * kMiB);
#endif
}

}  // namespace loom
