// Linked into the benchmarks that draw as the display does in the GPU process: the heap is set
// as a GPU process sets it when it starts, before any benchmark runs, so that no figure
// depends on which benchmarks ran before it.

#include "loom/service/gl/gpu_process_heap.h"

namespace {

[[maybe_unused]] const bool heap_thresholds_set = (loom::SetGpuProcessHeapThresholds(), true);

}  // namespace
