/*
 * Records trace events through the process-wide TraceRecorder and reads their arguments by type.
 * The object holds no events itself, so a second instance alive at the same time would clear the
 * first one's recording and disable it when destroyed.
 */
#include "platform/base/test/scoped_trace_recorder.h"

#include <limits>

namespace base::test {
namespace {

trace_event::TraceRecorder* Recorder() { return trace_event::TraceRecorder::GetInstance(); }

// The stored type must match exactly, with no conversion: asking for a double when the argument
// holds an integer gives nothing.
template <typename T>
std::optional<T> GetArg(const ScopedTraceRecorder::Event& event, std::string_view name) {
  const trace_event::TraceArgValue* value = event.FindArg(name);
  if (!value || !std::holds_alternative<T>(*value)) return std::nullopt;
  return std::get<T>(*value);
}

}  // namespace

ScopedTraceRecorder::ScopedTraceRecorder(const std::vector<std::string>& categories) {
  Recorder()->Clear();
  Recorder()->Enable(categories);
}

ScopedTraceRecorder::~ScopedTraceRecorder() {
  // Disabled before clearing, so that events arriving in between are not left behind for the next
  // recording.
  Recorder()->Disable();
  Recorder()->Clear();
}

std::vector<ScopedTraceRecorder::Event> ScopedTraceRecorder::events() const {
  return Recorder()->events();
}

std::vector<ScopedTraceRecorder::Event> ScopedTraceRecorder::FindEvents(
    std::string_view name) const {
  std::vector<Event> found;
  for (Event& event : Recorder()->events()) {
    if (event.name == name) found.push_back(std::move(event));
  }
  return found;
}

void ScopedTraceRecorder::Clear() { Recorder()->Clear(); }

std::optional<int64_t> ScopedTraceRecorder::GetIntArg(const Event& event, std::string_view name) {
  if (auto value = GetArg<int64_t>(event, name)) return value;
  auto value = GetArg<uint64_t>(event, name);
  // An unsigned value above the signed maximum gives nothing instead of turning negative: 2^63 - 1
  // is returned, 2^63 is not.
  if (!value || *value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    return std::nullopt;
  }
  return static_cast<int64_t>(*value);
}

std::optional<double> ScopedTraceRecorder::GetDoubleArg(const Event& event, std::string_view name) {
  return GetArg<double>(event, name);
}

std::optional<bool> ScopedTraceRecorder::GetBoolArg(const Event& event, std::string_view name) {
  return GetArg<bool>(event, name);
}

std::optional<std::string> ScopedTraceRecorder::GetStringArg(const Event& event,
                                                             std::string_view name) {
  if (auto value = GetArg<std::string>(event, name)) return value;
  // A structured argument has its own type, so it is tried only once the plain string lookup has
  // failed.
  if (auto traced = GetArg<trace_event::TracedJSON>(event, name)) return traced->json;
  return std::nullopt;
}

}  // namespace base::test
