#ifndef PLATFORM_BASE_TEST_SCOPED_TRACE_RECORDER_H_
#define PLATFORM_BASE_TEST_SCOPED_TRACE_RECORDER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/trace_event/trace_recorder.h"

namespace base::test {

// Enables trace categories for its lifetime, starting from an empty recording; disables them
// and drops the events on destruction.
class ScopedTraceRecorder {
 public:
  using Event = trace_event::RecordedTraceEvent;

  explicit ScopedTraceRecorder(const std::vector<std::string>& categories);
  ScopedTraceRecorder(const ScopedTraceRecorder&) = delete;
  ScopedTraceRecorder& operator=(const ScopedTraceRecorder&) = delete;
  ~ScopedTraceRecorder();

  std::vector<Event> events() const;
  // Events of that name, in recording order.
  std::vector<Event> FindEvents(std::string_view name) const;
  void Clear();

  // Typed argument readers: nothing when the argument is missing or of another type.
  // Integers of either signedness are read by GetIntArg when they fit.
  static std::optional<int64_t> GetIntArg(const Event& event, std::string_view name);
  static std::optional<double> GetDoubleArg(const Event& event, std::string_view name);
  static std::optional<bool> GetBoolArg(const Event& event, std::string_view name);
  // Strings, and structured arguments as their JSON text.
  static std::optional<std::string> GetStringArg(const Event& event, std::string_view name);
};

}  // namespace base::test

#endif  // PLATFORM_BASE_TEST_SCOPED_TRACE_RECORDER_H_
