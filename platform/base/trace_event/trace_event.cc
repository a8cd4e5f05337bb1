/*
 * Turns an EventSpec into a RecordedTraceEvent, filling in the thread, the time and the flags that
 * follow from which optional fields are set.
 */
#include "platform/base/trace_event/trace_event.h"

namespace base::trace_event::internal {

RecordedTraceEvent MakeEvent(const EventSpec& event_desc) {
  RecordedTraceEvent event;
  event.phase = event_desc.phase;
  event.category_group = event_desc.category_group;
  event.name = std::string(event_desc.name);
  event.flags = event_desc.flags;
  if (event_desc.id) {
    event.id = event_desc.id->raw;
    // ORed in, so flags given by the caller survive.
    event.flags |= event_desc.id->scope_flag;
  }
  if (event_desc.bind_id) event.bind_id = event_desc.bind_id->raw;
  if (event_desc.timestamp) {
    event.timestamp = *event_desc.timestamp;
    // Marks a time supplied by the caller, as opposed to one read here.
    event.flags |= TRACE_EVENT_FLAG_EXPLICIT_TIMESTAMP;
  } else {
    event.timestamp = TraceRecorder::GetInstance()->Now();
  }
  event.thread = std::this_thread::get_id();
  return event;
}

}  // namespace base::trace_event::internal
