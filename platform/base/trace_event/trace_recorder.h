#ifndef PLATFORM_BASE_TRACE_EVENT_TRACE_RECORDER_H_
#define PLATFORM_BASE_TRACE_EVENT_TRACE_RECORDER_H_

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/base/time/time.h"

// Phases and flags are spelled like the macros that use them, at global scope.
inline constexpr char TRACE_EVENT_PHASE_COMPLETE = 'X';
inline constexpr char TRACE_EVENT_PHASE_INSTANT = 'I';
inline constexpr char TRACE_EVENT_PHASE_ASYNC_BEGIN = 'S';
inline constexpr char TRACE_EVENT_PHASE_ASYNC_STEP_INTO = 'T';
inline constexpr char TRACE_EVENT_PHASE_ASYNC_STEP_PAST = 'p';
inline constexpr char TRACE_EVENT_PHASE_ASYNC_END = 'F';
inline constexpr char TRACE_EVENT_PHASE_NESTABLE_ASYNC_BEGIN = 'b';
inline constexpr char TRACE_EVENT_PHASE_NESTABLE_ASYNC_END = 'e';
inline constexpr char TRACE_EVENT_PHASE_NESTABLE_ASYNC_INSTANT = 'n';
inline constexpr char TRACE_EVENT_PHASE_FLOW_BEGIN = 's';
inline constexpr char TRACE_EVENT_PHASE_FLOW_STEP = 't';
inline constexpr char TRACE_EVENT_PHASE_FLOW_END = 'f';
inline constexpr char TRACE_EVENT_PHASE_COUNTER = 'C';

// Event flags.
inline constexpr unsigned TRACE_EVENT_FLAG_NONE = 0;
inline constexpr unsigned TRACE_EVENT_FLAG_HAS_ID = 1u << 0;
inline constexpr unsigned TRACE_EVENT_FLAG_HAS_LOCAL_ID = 1u << 1;
inline constexpr unsigned TRACE_EVENT_FLAG_HAS_GLOBAL_ID = 1u << 2;
inline constexpr unsigned TRACE_EVENT_FLAG_EXPLICIT_TIMESTAMP = 1u << 3;
inline constexpr unsigned TRACE_EVENT_FLAG_FLOW_IN = 1u << 4;
inline constexpr unsigned TRACE_EVENT_FLAG_FLOW_OUT = 1u << 5;
inline constexpr unsigned TRACE_EVENT_FLAG_SCOPE_GLOBAL = 1u << 6;
inline constexpr unsigned TRACE_EVENT_FLAG_SCOPE_PROCESS = 1u << 7;
inline constexpr unsigned TRACE_EVENT_FLAG_SCOPE_THREAD = 1u << 8;
inline constexpr unsigned TRACE_EVENT_FLAG_ANY_ID =
    TRACE_EVENT_FLAG_HAS_ID | TRACE_EVENT_FLAG_HAS_LOCAL_ID | TRACE_EVENT_FLAG_HAS_GLOBAL_ID;

// Scopes of instant events.
inline constexpr unsigned TRACE_EVENT_SCOPE_GLOBAL = TRACE_EVENT_FLAG_SCOPE_GLOBAL;
inline constexpr unsigned TRACE_EVENT_SCOPE_PROCESS = TRACE_EVENT_FLAG_SCOPE_PROCESS;
inline constexpr unsigned TRACE_EVENT_SCOPE_THREAD = TRACE_EVENT_FLAG_SCOPE_THREAD;

namespace base {
class TickClock;
}

namespace base::trace_event {

// A structured argument, kept as the JSON text it wrote.
struct TracedJSON {
  std::string json;
  friend bool operator==(const TracedJSON&, const TracedJSON&) = default;
};

using TraceArgValue =
    std::variant<bool, int64_t, uint64_t, double, std::string, const void*, TracedJSON>;

struct TraceArg {
  std::string name;
  TraceArgValue value;
};

struct RecordedTraceEvent {
  char phase = 0;
  std::string category_group;
  std::string name;
  unsigned flags = TRACE_EVENT_FLAG_NONE;
  uint64_t id = 0;       // With one of TRACE_EVENT_FLAG_ANY_ID (async, flow and counter ids).
  uint64_t bind_id = 0;  // The flow an event binds to, with FLOW_IN and/or FLOW_OUT.
  TimeTicks timestamp;
  TimeDelta duration;  // Complete events only; set when their scope ends.
  std::thread::id thread;
  std::vector<TraceArg> args;

  bool has_id() const { return flags & TRACE_EVENT_FLAG_ANY_ID; }
  const TraceArgValue* FindArg(std::string_view arg_name) const;
};

// The in-process trace recorder. Tests enable categories, run code, and read events back.
// Thread-safe. While no category is enabled, trace macros cost one relaxed atomic load.
// Events are kept in a ring: once it holds `capacity()` events, each new one drops the oldest,
// so a process that traces for hours keeps a bounded window of its latest events.
class LOOM_PLATFORM_EXPORT TraceRecorder {
 public:
  // Where a complete event sits, so its duration can be filled in when its scope ends.
  struct Handle {
    // Counts every event ever added; never reused.
    uint64_t sequence = 0;
  };

  static constexpr size_t kDefaultCapacity = 200'000;

  static TraceRecorder* GetInstance();

  // Enables exactly these categories; an entry may list several, comma-separated. "*" stands
  // for every category not disabled by default.
  // A category group such as "loom,benchmark" is enabled when any of its categories is.
  void Enable(const std::vector<std::string>& categories);
  void Disable();
  bool IsCategoryGroupEnabled(std::string_view category_group);
  // A flag that follows the enabled state of the group; valid for the whole process.
  const std::atomic<bool>* GetCategoryGroupEnabled(std::string_view category_group);

  std::vector<RecordedTraceEvent> events() const;
  // Takes the recorded events and starts a new window; the dropped count starts again too.
  std::vector<RecordedTraceEvent> TakeEvents();
  void Clear();

  // Events dropped from the ring's far end since the last TakeEvents() or Clear().
  uint64_t dropped_events() const;
  size_t capacity() const;
  // At least one. Shrinking drops the oldest events that no longer fit.
  void SetCapacity(size_t capacity);

  // The clock of events without an explicit timestamp; nullptr: TimeTicks::Now().
  void SetTickClockForTesting(const TickClock* clock);
  TimeTicks Now() const;

  Handle AddEvent(RecordedTraceEvent event);
  void SetDuration(Handle handle, TimeTicks end);

 private:
  TraceRecorder() = default;

  bool IsEnabledLocked(std::string_view category_group) const EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void DropOldestLocked() EXCLUSIVE_LOCKS_REQUIRED(lock_);

  mutable Lock lock_;
  std::set<std::string, std::less<>> enabled_categories_ GUARDED_BY(lock_);
  std::map<std::string, std::unique_ptr<std::atomic<bool>>, std::less<>> group_flags_
      GUARDED_BY(lock_);
  std::deque<RecordedTraceEvent> events_ GUARDED_BY(lock_);
  // The sequence number of events_.front(); sequence numbers below it are gone.
  uint64_t first_sequence_ GUARDED_BY(lock_) = 0;
  uint64_t dropped_ GUARDED_BY(lock_) = 0;
  size_t capacity_ GUARDED_BY(lock_) = kDefaultCapacity;
  std::atomic<const TickClock*> clock_{nullptr};
};

inline const std::atomic<bool>* GetCategoryGroupEnabled(const char* category_group) {
  return TraceRecorder::GetInstance()->GetCategoryGroupEnabled(category_group);
}

namespace internal {
// True while any category is enabled; the first and, when tracing is off, only test a trace
// macro makes.
inline std::atomic<bool> g_tracing_active{false};
}  // namespace internal

}  // namespace base::trace_event

#endif  // PLATFORM_BASE_TRACE_EVENT_TRACE_RECORDER_H_
