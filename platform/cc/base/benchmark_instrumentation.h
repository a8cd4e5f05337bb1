#ifndef PLATFORM_CC_BASE_BENCHMARK_INSTRUMENTATION_H_
#define PLATFORM_CC_BASE_BENCHMARK_INSTRUMENTATION_H_

#include "platform/base/platform_export.h"

namespace cc::benchmark_instrumentation {

// The trace category and event name that mark one displayed frame for benchmark tools.
inline constexpr char kCategory[] = "benchmark";
inline constexpr char kDisplayRenderingStats[] = "DisplayRenderingStats";

// Marks, in the trace, that the display drew and swapped a frame.
LOOM_PLATFORM_EXPORT void IssueDisplayRenderingStatsEvent();

}  // namespace cc::benchmark_instrumentation

#endif  // PLATFORM_CC_BASE_BENCHMARK_INSTRUMENTATION_H_
