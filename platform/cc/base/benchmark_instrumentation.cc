/*
 * Emits a thread-scoped instant trace event whose literals must stay equal to the header's
 * constants.
 */
#include "platform/cc/base/benchmark_instrumentation.h"

#include "platform/base/trace_event/trace_event.h"

namespace cc::benchmark_instrumentation {

void IssueDisplayRenderingStatsEvent() {
  TRACE_EVENT_INSTANT0("benchmark", "DisplayRenderingStats", TRACE_EVENT_SCOPE_THREAD);
}

}  // namespace cc::benchmark_instrumentation
