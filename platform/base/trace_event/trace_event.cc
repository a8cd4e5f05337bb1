#include "platform/base/trace_event/trace_event.h"

namespace base::trace_event::internal {

RecordedTraceEvent MakeEvent(const EventSpec& spec) {
  RecordedTraceEvent event;
  event.phase = spec.phase;
  event.category_group = spec.category_group;
  event.name = std::string(spec.name);
  event.flags = spec.flags;
  if (spec.id) {
    event.id = spec.id->raw;
    event.flags |= spec.id->scope_flag;
  }
  if (spec.bind_id) event.bind_id = spec.bind_id->raw;
  if (spec.timestamp) {
    event.timestamp = *spec.timestamp;
    event.flags |= TRACE_EVENT_FLAG_EXPLICIT_TIMESTAMP;
  } else {
    event.timestamp = TraceRecorder::GetInstance()->Now();
  }
  event.thread = std::this_thread::get_id();
  return event;
}

}  // namespace base::trace_event::internal
