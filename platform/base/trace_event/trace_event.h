/*
 * Turns the tracing macros into calls on TraceRecorder. Each recording macro tests the shared
 * g_tracing_active flag and then the category's own flag, and only when both are on does it build
 * an EventSpec, from which MakeEvent fills in id, time and thread. AppendArgs then converts the
 * name and value pairs, and the finished event moves to the recorder. Scoped macros keep the
 * returned handle in a local ScopedTraceEvent, whose destructor adds the duration; the other kinds
 * record once and keep nothing. The numbered macros are fixed-arity fronts for a few variadic
 * ones.
 */
#ifndef PLATFORM_BASE_TRACE_EVENT_TRACE_EVENT_H_
#define PLATFORM_BASE_TRACE_EVENT_TRACE_EVENT_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"
#include "platform/base/trace_event/trace_recorder.h"
#include "platform/base/trace_event/traced_value.h"

// Trace events, recorded by TraceRecorder while their category is enabled. Category groups
// must be string literals. Arguments are (name literal, value) pairs; values are numbers,
// booleans, strings, pointers or std::unique_ptr<TracedValue>. Ids are integers, pointers or
// TRACE_ID_GLOBAL(x) / TRACE_ID_LOCAL(x). Nothing, arguments included, is evaluated while the
// category is off.
//
//   TRACE_EVENT0("loom", "Display::DrawAndSwap");                    scoped (complete) event
//   TRACE_EVENT("loom", "Name", "arg", 1, "other", "text");          scoped, named arguments
//   TRACE_EVENT_INSTANT1("loom", "Name", TRACE_EVENT_SCOPE_THREAD, "reason", text);
//   TRACE_EVENT_NESTABLE_ASYNC_BEGIN1("loom", "Surface", this, "surface_info", info);
//   TRACE_EVENT_WITH_FLOW1("loom,benchmark", "Graphics.Pipeline", TRACE_ID_GLOBAL(id),
//                          TRACE_EVENT_FLAG_FLOW_IN | TRACE_EVENT_FLAG_FLOW_OUT, "step", s);
//   TRACE_COUNTER_ID1("gpu.capture", "Frames", this, count);

namespace base::trace_event {

// An event id together with its scope flag.
struct TraceId {
  uint64_t raw = 0;
  // The default for plain ids. TRACE_ID_GLOBAL and TRACE_ID_LOCAL put their own flag here, and
  // MakeEvent ORs it into the event's flags when the TraceId fills the id field.
  unsigned scope_flag = TRACE_EVENT_FLAG_HAS_ID;
};

namespace internal {

// Widens whatever the macros accept as an id to 64 bits, choosing the branch at compile time. A
// TraceId passes through with its scope flag intact, while the other branches leave scope_flag at
// its default. A type such as std::string stops at the static_assert.
template <typename T>
TraceId ToTraceId(const T& id) {
  if constexpr (std::is_same_v<T, TraceId>) {
    return id;
  } else if constexpr (std::is_pointer_v<T>) {
    // An address identifies an object only while it lives: a later object at the same address
    // yields the same id.
    return {static_cast<uint64_t>(reinterpret_cast<uintptr_t>(id))};
  } else if constexpr (std::is_enum_v<T>) {
    return {static_cast<uint64_t>(id)};
  } else {
    static_assert(std::is_integral_v<T>, "trace ids are integers, pointers or TraceIds");
    // Signed values are sign-extended, so int -1 becomes 0xFFFFFFFFFFFFFFFF and does not match an
    // unsigned 32-bit 0xFFFFFFFF.
    return {static_cast<uint64_t>(id)};
  }
}

// Converts an argument to a type that TraceArgValue can hold. Several of the traits overlap, so
// the order of the tests decides the result and must be kept when a branch is added.
template <typename T>
TraceArgValue ToTraceArgValue(T&& value) {
  using V = std::remove_cvref_t<T>;
  // bool is an integral type too; without this earlier test, true would be stored as the unsigned
  // number 1.
  if constexpr (std::is_same_v<V, bool>) {
    return value;
  } else if constexpr (std::is_enum_v<V>) {
    // An enum is not integral, so it is dispatched again as its underlying type: value 3 of an
    // enum over uint8_t ends up as uint64_t 3.
    return ToTraceArgValue(static_cast<std::underlying_type_t<V>>(value));
  } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
    // Signed and unsigned integers take separate branches, so neither -1 nor a value above the
    // int64_t range changes its meaning.
    return static_cast<int64_t>(value);
  } else if constexpr (std::is_integral_v<V>) {
    return static_cast<uint64_t>(value);
  } else if constexpr (std::is_floating_point_v<V>) {
    return static_cast<double>(value);
  } else if constexpr (std::is_convertible_v<T, std::string_view>) {
    // Tested before the pointer branch, so a char pointer is recorded as its text and not as an
    // address. The text is copied, so the caller's buffer may change afterwards. A C string must
    // not be null, because string_view reads it up to its terminator.
    return std::string(std::string_view(value));
  } else if constexpr (std::is_pointer_v<V> || std::is_null_pointer_v<V>) {
    // Records the address alone; what it points to is not read.
    return static_cast<const void*>(value);
  } else {
    // Whatever is left must dereference to a ConvertableToTraceFormat, as
    // std::unique_ptr<TracedValue> does.
    static_assert(std::is_convertible_v<decltype(*value), const ConvertableToTraceFormat&>,
                  "unsupported trace argument type");
    TracedJSON traced;
    // The JSON is written here, on the recording thread, so the object need not outlive the call.
    // A null pointer is skipped and json keeps its initial value.
    if (value) value->AppendAsTraceFormat(&traced.json);
    return traced;
  }
}

// Ends the recursion below once the pairs are used up; it is declared first so that the template's
// last call can find it.
inline void AppendArgs(std::vector<TraceArg>&) {}

// Consumes two arguments per step. For ("arg", 1, "other", "text") the first call stores "arg"
// with int64_t 1 and passes on ("other", "text"); the second stores the text, and the third has
// nothing left. An odd count ends with a lone name that matches neither overload, so a forgotten
// value fails to compile.
template <typename V, typename... Rest>
void AppendArgs(std::vector<TraceArg>& args, const char* name, V&& value, Rest&&... rest) {
  args.push_back({name, ToTraceArgValue(std::forward<V>(value))});
  AppendArgs(args, std::forward<Rest>(rest)...);
}

// Describes an event before it is recorded. It only borrows category_group and name, so both must
// stay alive until MakeEvent has run; MakeEvent copies the name into a std::string, which lets
// names be built at run time. INTERNAL_TRACE_SPEC and ScopedTraceEvent initialize the fields by
// position, so reordering them here means changing both.
struct EventSpec {
  char phase;
  const char* category_group;
  std::string_view name;
  unsigned flags = TRACE_EVENT_FLAG_NONE;
  // When empty, the event gets neither an id nor a scope flag.
  std::optional<TraceId> id;
  // The flow this event takes part in, separate from its own id. BeginWithFlow fills it; the other
  // macros leave it empty.
  std::optional<TraceId> bind_id;
  // When empty, MakeEvent reads the recorder's clock.
  std::optional<TimeTicks> timestamp;
};

// Leaves the arguments empty; AddTraceEvent appends them afterwards.
LOOM_PLATFORM_EXPORT RecordedTraceEvent MakeEvent(const EventSpec& event_desc);

// Records one event without testing whether its category is on; the macros do that first.
// MakeEvent takes the time before the values are converted, so writing out a large TracedValue
// does not push the event later.
template <typename... Args>
TraceRecorder::Handle AddTraceEvent(const EventSpec& event_desc, Args&&... args) {
  RecordedTraceEvent event = MakeEvent(event_desc);
  // Names and values alternate, so four arguments need two slots.
  event.args.reserve(sizeof...(Args) / 2);
  AppendArgs(event.args, std::forward<Args>(args)...);
  return TraceRecorder::GetInstance()->AddEvent(std::move(event));
}

// Records a complete event when begun and its duration when its scope ends.
class ScopedTraceEvent {
 public:
  ScopedTraceEvent() = default;
  // A copy would set the duration of the same event a second time.
  ScopedTraceEvent(const ScopedTraceEvent&) = delete;
  ScopedTraceEvent& operator=(const ScopedTraceEvent&) = delete;
  // What counts is active_, set when the scope was entered, not the category's present state. An
  // event begun before the category went off still gets its duration, and a scope entered while it
  // was off records nothing, even if it is turned on before the end.
  ~ScopedTraceEvent() {
    if (active_)
      TraceRecorder::GetInstance()->SetDuration(handle_, TraceRecorder::GetInstance()->Now());
  }

  // The macros call this behind the category test; when they skip it, active_ stays false and the
  // destructor does nothing.
  template <typename... Args>
  void Begin(const char* category_group, std::string_view name, Args&&... args) {
    BeginEvent({TRACE_EVENT_PHASE_COMPLETE, category_group, name, TRACE_EVENT_FLAG_NONE,
                std::nullopt, std::nullopt, std::nullopt},
               std::forward<Args>(args)...);
  }
  // Differs from Begin in two fields: flow_flags become the event's flags, and the flow's id goes
  // into bind_id, leaving the event without an id of its own.
  template <typename Id, typename... Args>
  void BeginWithFlow(const char* category_group, std::string_view name, const Id& bind_id,
                     unsigned flow_flags, Args&&... args) {
    BeginEvent({TRACE_EVENT_PHASE_COMPLETE, category_group, name, flow_flags, std::nullopt,
                ToTraceId(bind_id), std::nullopt},
               std::forward<Args>(args)...);
  }

 private:
  template <typename... Args>
  void BeginEvent(const EventSpec& event_desc, Args&&... args) {
    handle_ = AddTraceEvent(event_desc, std::forward<Args>(args)...);
    // Set last, so the destructor uses handle_ only after AddTraceEvent has returned one.
    active_ = true;
  }

  bool active_ = false;
  TraceRecorder::Handle handle_;
};

}  // namespace internal
}  // namespace base::trace_event

// Works by joining adjacent literals, so name must itself be a string literal: "gpu" gives
// "disabled-by-default-gpu".
#define TRACE_DISABLED_BY_DEFAULT(name) "disabled-by-default-" name

// For ids that mean the same in every process. The static_cast takes integers and enums, while a
// pointer does not compile; its address would mean nothing in another process.
#define TRACE_ID_GLOBAL(id) \
  (::base::trace_event::TraceId{static_cast<uint64_t>(id), TRACE_EVENT_FLAG_HAS_GLOBAL_ID})
// Goes through ToTraceId, so pointers are accepted as well. Only raw is taken from the result, and
// the scope flag is replaced by the local one.
#define TRACE_ID_LOCAL(id)                                                        \
  (::base::trace_event::TraceId{::base::trace_event::internal::ToTraceId(id).raw, \
                                TRACE_EVENT_FLAG_HAS_LOCAL_ID})

#define INTERNAL_TRACE_UID3(prefix, line) prefix##line
#define INTERNAL_TRACE_UID2(prefix, line) INTERNAL_TRACE_UID3(prefix, line)
#define INTERNAL_TRACE_UID(prefix) INTERNAL_TRACE_UID2(prefix, __LINE__)

// The group's enabled flag, looked up once per use site.
#define INTERNAL_TRACE_CATEGORY_FLAG(category_group)                  \
  ([]() -> const std::atomic<bool>* {                                 \
    static const std::atomic<bool>* const trace_category_flag =       \
        ::base::trace_event::GetCategoryGroupEnabled(category_group); \
    return trace_category_flag;                                       \
  }())

// The shared flag comes first, so while tracing is off a use site costs one relaxed load and does
// not even look up its category. The lookup result is kept in a static, so a use site must name
// the same group each time. Relaxed loads impose no order on other memory, so a thread may notice
// a switch slightly late and miss or add an event around it.
#define INTERNAL_TRACE_ENABLED(category_group)                                                    \
  (__builtin_expect(                                                                              \
       ::base::trace_event::internal::g_tracing_active.load(std::memory_order_relaxed), false) && \
   INTERNAL_TRACE_CATEGORY_FLAG(category_group)->load(std::memory_order_relaxed))

// For callers that gather costly data themselves: stores the result of the same test in *ret. The
// do/while form makes the macro a single statement, so it can be the body of an unbraced if.
#define TRACE_EVENT_CATEGORY_GROUP_ENABLED(category_group, ret) \
  do {                                                          \
    *(ret) = INTERNAL_TRACE_ENABLED(category_group);            \
  } while (false)

// Adds the event `event_desc` (an EventSpec) with its arguments when its category is enabled.
#define INTERNAL_TRACE_ADD(category_group, event_desc, ...)                                \
  do {                                                                               \
    if (INTERNAL_TRACE_ENABLED(category_group)) {                                    \
      ::base::trace_event::internal::AddTraceEvent(event_desc __VA_OPT__(, ) __VA_ARGS__); \
    }                                                                                \
  } while (false)

// The values must follow the field order of EventSpec. INTERNAL_TRACE_ADD places this expression
// inside its if, so the name, id and timestamp are not evaluated while the category is off.
#define INTERNAL_TRACE_SPEC(phase, category_group, name, flags, id, bind_id, timestamp)      \
  (::base::trace_event::internal::EventSpec{phase, category_group, name, flags, id, bind_id, \
                                            timestamp})
// Used for the id and the bind_id field alike.
#define INTERNAL_TRACE_NO_ID std::nullopt
#define INTERNAL_TRACE_ID(id) ::base::trace_event::internal::ToTraceId(id)
// The same nullopt as INTERNAL_TRACE_NO_ID, but in the timestamp field it makes MakeEvent read the
// clock.
#define INTERNAL_TRACE_NOW std::nullopt

// Scoped (complete) events.
#define TRACE_EVENT(category_group, name, ...)                                      \
  ::base::trace_event::internal::ScopedTraceEvent INTERNAL_TRACE_UID(trace_scope_); \
  if (INTERNAL_TRACE_ENABLED(category_group))                                       \
  INTERNAL_TRACE_UID(trace_scope_).Begin(category_group, name __VA_OPT__(, ) __VA_ARGS__)
// The scoped macros expand to a declaration followed by an if, so they need a braced block: as the
// body of an unbraced if, only the declaration would be conditional. The event lasts until the end
// of the block that holds the macro.
#define TRACE_EVENT0(category_group, name) TRACE_EVENT(category_group, name)
#define TRACE_EVENT1(category_group, name, arg1_name, arg1_val) \
  TRACE_EVENT(category_group, name, arg1_name, arg1_val)
#define TRACE_EVENT2(category_group, name, arg1_name, arg1_val, arg2_name, arg2_val) \
  TRACE_EVENT(category_group, name, arg1_name, arg1_val, arg2_name, arg2_val)

// The object is declared ahead of the if so that it lives to the end of the enclosing block;
// declared inside, its duration would end at once. bind_id and flow_flags are evaluated only when
// the category is on.
#define TRACE_EVENT_WITH_FLOW(category_group, name, bind_id, flow_flags, ...)       \
  ::base::trace_event::internal::ScopedTraceEvent INTERNAL_TRACE_UID(trace_scope_); \
  if (INTERNAL_TRACE_ENABLED(category_group))                                       \
  INTERNAL_TRACE_UID(trace_scope_)                                                  \
      .BeginWithFlow(category_group, name, bind_id, flow_flags __VA_OPT__(, ) __VA_ARGS__)
#define TRACE_EVENT_WITH_FLOW0(category_group, name, bind_id, flow_flags) \
  TRACE_EVENT_WITH_FLOW(category_group, name, bind_id, flow_flags)
#define TRACE_EVENT_WITH_FLOW1(category_group, name, bind_id, flow_flags, arg1_name, arg1_val) \
  TRACE_EVENT_WITH_FLOW(category_group, name, bind_id, flow_flags, arg1_name, arg1_val)
#define TRACE_EVENT_WITH_FLOW2(category_group, name, bind_id, flow_flags, arg1_name, arg1_val,     \
                               arg2_name, arg2_val)                                                \
  TRACE_EVENT_WITH_FLOW(category_group, name, bind_id, flow_flags, arg1_name, arg1_val, arg2_name, \
                        arg2_val)

// Instant events; scope is TRACE_EVENT_SCOPE_GLOBAL, _PROCESS or _THREAD.
#define INTERNAL_TRACE_INSTANT(category_group, name, scope, timestamp, ...)                      \
  INTERNAL_TRACE_ADD(category_group,                                                             \
                     INTERNAL_TRACE_SPEC(TRACE_EVENT_PHASE_INSTANT, category_group, name, scope, \
                                         INTERNAL_TRACE_NO_ID, INTERNAL_TRACE_NO_ID, timestamp)  \
                         __VA_OPT__(, ) __VA_ARGS__)
// The scope constant travels in the flags field, where MakeEvent keeps it and ORs in any further
// bits.
#define TRACE_EVENT_INSTANT0(category_group, name, scope) \
  INTERNAL_TRACE_INSTANT(category_group, name, scope, INTERNAL_TRACE_NOW)
#define TRACE_EVENT_INSTANT1(category_group, name, scope, arg1_name, arg1_val) \
  INTERNAL_TRACE_INSTANT(category_group, name, scope, INTERNAL_TRACE_NOW, arg1_name, arg1_val)
#define TRACE_EVENT_INSTANT2(category_group, name, scope, arg1_name, arg1_val, arg2_name,      \
                             arg2_val)                                                         \
  INTERNAL_TRACE_INSTANT(category_group, name, scope, INTERNAL_TRACE_NOW, arg1_name, arg1_val, \
                         arg2_name, arg2_val)
// For something that happened before the call: the given time replaces the clock reading, and the
// event carries TRACE_EVENT_FLAG_EXPLICIT_TIMESTAMP.
#define TRACE_EVENT_INSTANT_WITH_TIMESTAMP0(category_group, name, scope, timestamp) \
  INTERNAL_TRACE_INSTANT(category_group, name, scope, timestamp)
#define TRACE_EVENT_INSTANT_WITH_TIMESTAMP1(category_group, name, scope, timestamp, arg1_name, \
                                            arg1_val)                                          \
  INTERNAL_TRACE_INSTANT(category_group, name, scope, timestamp, arg1_name, arg1_val)

// Events with an id: async, nestable async, flow and counter events.
#define INTERNAL_TRACE_WITH_ID(phase, category_group, name, id, timestamp, ...)                  \
  INTERNAL_TRACE_ADD(category_group,                                                             \
                     INTERNAL_TRACE_SPEC(phase, category_group, name, TRACE_EVENT_FLAG_NONE,     \
                                         INTERNAL_TRACE_ID(id), INTERNAL_TRACE_NO_ID, timestamp) \
                         __VA_OPT__(, ) __VA_ARGS__)

// Begin and end are separate events with no object between them, so unlike the scoped macros they
// may be issued from different functions or threads. The id ties them together and must be the
// same in both; when `this` is the id, both must come from the same object.
#define TRACE_EVENT_NESTABLE_ASYNC_BEGIN0(category_group, name, id)                        \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_NESTABLE_ASYNC_BEGIN, category_group, name, id, \
                         INTERNAL_TRACE_NOW)
#define TRACE_EVENT_NESTABLE_ASYNC_BEGIN1(category_group, name, id, arg1_name, arg1_val)   \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_NESTABLE_ASYNC_BEGIN, category_group, name, id, \
                         INTERNAL_TRACE_NOW, arg1_name, arg1_val)
#define TRACE_EVENT_NESTABLE_ASYNC_BEGIN2(category_group, name, id, arg1_name, arg1_val,   \
                                          arg2_name, arg2_val)                             \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_NESTABLE_ASYNC_BEGIN, category_group, name, id, \
                         INTERNAL_TRACE_NOW, arg1_name, arg1_val, arg2_name, arg2_val)
// Nothing checks that the begin was recorded: if the category is switched on between the two, only
// the end is kept.
#define TRACE_EVENT_NESTABLE_ASYNC_END0(category_group, name, id)                        \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_NESTABLE_ASYNC_END, category_group, name, id, \
                         INTERNAL_TRACE_NOW)
#define TRACE_EVENT_NESTABLE_ASYNC_END1(category_group, name, id, arg1_name, arg1_val)   \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_NESTABLE_ASYNC_END, category_group, name, id, \
                         INTERNAL_TRACE_NOW, arg1_name, arg1_val)
#define TRACE_EVENT_NESTABLE_ASYNC_END2(category_group, name, id, arg1_name, arg1_val, arg2_name, \
                                        arg2_val)                                                 \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_NESTABLE_ASYNC_END, category_group, name, id,          \
                         INTERNAL_TRACE_NOW, arg1_name, arg1_val, arg2_name, arg2_val)
// Marks a point within an async operation, so it takes the operation's id where
// TRACE_EVENT_INSTANT0 takes a scope.
#define TRACE_EVENT_NESTABLE_ASYNC_INSTANT0(category_group, name, id)                        \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_NESTABLE_ASYNC_INSTANT, category_group, name, id, \
                         INTERNAL_TRACE_NOW)
#define TRACE_EVENT_NESTABLE_ASYNC_INSTANT1(category_group, name, id, arg1_name, arg1_val)   \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_NESTABLE_ASYNC_INSTANT, category_group, name, id, \
                         INTERNAL_TRACE_NOW, arg1_name, arg1_val)
#define TRACE_EVENT_NESTABLE_ASYNC_INSTANT2(category_group, name, id, arg1_name, arg1_val,   \
                                            arg2_name, arg2_val)                             \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_NESTABLE_ASYNC_INSTANT, category_group, name, id, \
                         INTERNAL_TRACE_NOW, arg1_name, arg1_val, arg2_name, arg2_val)
// The timestamp comes after the id and before the arguments. It is stored as given, without a
// comparison against the current time.
#define TRACE_EVENT_NESTABLE_ASYNC_BEGIN_WITH_TIMESTAMP0(category_group, name, id, timestamp) \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_NESTABLE_ASYNC_BEGIN, category_group, name, id,    \
                         timestamp)
#define TRACE_EVENT_NESTABLE_ASYNC_BEGIN_WITH_TIMESTAMP1(category_group, name, id, timestamp, \
                                                         arg1_name, arg1_val)                 \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_NESTABLE_ASYNC_BEGIN, category_group, name, id,    \
                         timestamp, arg1_name, arg1_val)
#define TRACE_EVENT_NESTABLE_ASYNC_BEGIN_WITH_TIMESTAMP2(category_group, name, id, timestamp,      \
                                                         arg1_name, arg1_val, arg2_name, arg2_val) \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_NESTABLE_ASYNC_BEGIN, category_group, name, id,         \
                         timestamp, arg1_name, arg1_val, arg2_name, arg2_val)
// An interval measured earlier can be recorded afterwards by passing its two times to the begin
// and end forms.
#define TRACE_EVENT_NESTABLE_ASYNC_END_WITH_TIMESTAMP0(category_group, name, id, timestamp) \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_NESTABLE_ASYNC_END, category_group, name, id, timestamp)
#define TRACE_EVENT_NESTABLE_ASYNC_END_WITH_TIMESTAMP1(category_group, name, id, timestamp, \
                                                       arg1_name, arg1_val)                 \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_NESTABLE_ASYNC_END, category_group, name, id,    \
                         timestamp, arg1_name, arg1_val)
#define TRACE_EVENT_NESTABLE_ASYNC_END_WITH_TIMESTAMP2(category_group, name, id, timestamp,      \
                                                       arg1_name, arg1_val, arg2_name, arg2_val) \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_NESTABLE_ASYNC_END, category_group, name, id,         \
                         timestamp, arg1_name, arg1_val, arg2_name, arg2_val)
#define TRACE_EVENT_NESTABLE_ASYNC_INSTANT_WITH_TIMESTAMP0(category_group, name, id, timestamp) \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_NESTABLE_ASYNC_INSTANT, category_group, name, id,    \
                         timestamp)
#define TRACE_EVENT_NESTABLE_ASYNC_INSTANT_WITH_TIMESTAMP1(category_group, name, id, timestamp, \
                                                           arg1_name, arg1_val)                 \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_NESTABLE_ASYNC_INSTANT, category_group, name, id,    \
                         timestamp, arg1_name, arg1_val)

// Non-nestable async events; a step names the stage the operation enters or has passed.
#define TRACE_EVENT_ASYNC_BEGIN0(category_group, name, id)                        \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_ASYNC_BEGIN, category_group, name, id, \
                         INTERNAL_TRACE_NOW)
#define TRACE_EVENT_ASYNC_BEGIN1(category_group, name, id, arg1_name, arg1_val)   \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_ASYNC_BEGIN, category_group, name, id, \
                         INTERNAL_TRACE_NOW, arg1_name, arg1_val)
#define TRACE_EVENT_ASYNC_BEGIN2(category_group, name, id, arg1_name, arg1_val, arg2_name, \
                                 arg2_val)                                                 \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_ASYNC_BEGIN, category_group, name, id,          \
                         INTERNAL_TRACE_NOW, arg1_name, arg1_val, arg2_name, arg2_val)
// Must be given the id that was passed to the matching begin.
#define TRACE_EVENT_ASYNC_END0(category_group, name, id) \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_ASYNC_END, category_group, name, id, INTERNAL_TRACE_NOW)
#define TRACE_EVENT_ASYNC_END1(category_group, name, id, arg1_name, arg1_val)   \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_ASYNC_END, category_group, name, id, \
                         INTERNAL_TRACE_NOW, arg1_name, arg1_val)
#define TRACE_EVENT_ASYNC_END2(category_group, name, id, arg1_name, arg1_val, arg2_name, arg2_val) \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_ASYNC_END, category_group, name, id,                    \
                         INTERNAL_TRACE_NOW, arg1_name, arg1_val, arg2_name, arg2_val)
// The step is recorded as an ordinary argument. Macro parameters are not replaced inside quotes,
// so "step" stays the argument's name while the bare step becomes its value: passing "Draw"
// records "step" with the text "Draw".
#define TRACE_EVENT_ASYNC_STEP_INTO0(category_group, name, id, step)                  \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_ASYNC_STEP_INTO, category_group, name, id, \
                         INTERNAL_TRACE_NOW, "step", step)
// The step is appended first, so the caller's own argument comes second in the event.
#define TRACE_EVENT_ASYNC_STEP_INTO1(category_group, name, id, step, arg1_name, arg1_val) \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_ASYNC_STEP_INTO, category_group, name, id,     \
                         INTERNAL_TRACE_NOW, "step", step, arg1_name, arg1_val)
// Has the same arguments as the STEP_INTO form; only the phase tells the two apart.
#define TRACE_EVENT_ASYNC_STEP_PAST0(category_group, name, id, step)                  \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_ASYNC_STEP_PAST, category_group, name, id, \
                         INTERNAL_TRACE_NOW, "step", step)
#define TRACE_EVENT_ASYNC_STEP_PAST1(category_group, name, id, step, arg1_name, arg1_val) \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_ASYNC_STEP_PAST, category_group, name, id,     \
                         INTERNAL_TRACE_NOW, "step", step, arg1_name, arg1_val)
#define TRACE_EVENT_ASYNC_BEGIN_WITH_TIMESTAMP0(category_group, name, id, timestamp) \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_ASYNC_BEGIN, category_group, name, id, timestamp)
#define TRACE_EVENT_ASYNC_BEGIN_WITH_TIMESTAMP1(category_group, name, id, timestamp, arg1_name, \
                                                arg1_val)                                       \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_ASYNC_BEGIN, category_group, name, id, timestamp,    \
                         arg1_name, arg1_val)
#define TRACE_EVENT_ASYNC_END_WITH_TIMESTAMP0(category_group, name, id, timestamp) \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_ASYNC_END, category_group, name, id, timestamp)
#define TRACE_EVENT_ASYNC_END_WITH_TIMESTAMP1(category_group, name, id, timestamp, arg1_name, \
                                              arg1_val)                                       \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_ASYNC_END, category_group, name, id, timestamp,    \
                         arg1_name, arg1_val)
// The step precedes the timestamp here, but INTERNAL_TRACE_WITH_ID expects the timestamp ahead of
// the arguments, so the two change places.
#define TRACE_EVENT_ASYNC_STEP_INTO_WITH_TIMESTAMP0(category_group, name, id, step, timestamp)   \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_ASYNC_STEP_INTO, category_group, name, id, timestamp, \
                         "step", step)
#define TRACE_EVENT_ASYNC_STEP_PAST_WITH_TIMESTAMP0(category_group, name, id, step, timestamp)   \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_ASYNC_STEP_PAST, category_group, name, id, timestamp, \
                         "step", step)

// Flow events: a flow begins, passes steps and ends under one id.
#define TRACE_EVENT_FLOW_BEGIN0(category_group, name, id) \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_FLOW_BEGIN, category_group, name, id, INTERNAL_TRACE_NOW)
#define TRACE_EVENT_FLOW_BEGIN1(category_group, name, id, arg1_name, arg1_val)   \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_FLOW_BEGIN, category_group, name, id, \
                         INTERNAL_TRACE_NOW, arg1_name, arg1_val)
// The flow's id goes into the id field here, whereas TRACE_EVENT_WITH_FLOW puts it into bind_id of
// a scoped event.
#define TRACE_EVENT_FLOW_STEP0(category_group, name, id, step)                  \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_FLOW_STEP, category_group, name, id, \
                         INTERNAL_TRACE_NOW, "step", step)
#define TRACE_EVENT_FLOW_STEP1(category_group, name, id, step, arg1_name, arg1_val) \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_FLOW_STEP, category_group, name, id,     \
                         INTERNAL_TRACE_NOW, "step", step, arg1_name, arg1_val)
#define TRACE_EVENT_FLOW_END0(category_group, name, id) \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_FLOW_END, category_group, name, id, INTERNAL_TRACE_NOW)
#define TRACE_EVENT_FLOW_END1(category_group, name, id, arg1_name, arg1_val)                       \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_FLOW_END, category_group, name, id, INTERNAL_TRACE_NOW, \
                         arg1_name, arg1_val)

// Counters: the value is recorded as the argument "value".
#define TRACE_COUNTER1(category_group, name, value)                                               \
  INTERNAL_TRACE_ADD(                                                                             \
      category_group,                                                                             \
      INTERNAL_TRACE_SPEC(TRACE_EVENT_PHASE_COUNTER, category_group, name, TRACE_EVENT_FLAG_NONE, \
                          INTERNAL_TRACE_NO_ID, INTERNAL_TRACE_NO_ID, INTERNAL_TRACE_NOW),        \
      "value", value)
// Records two values in a single event, under names chosen by the caller instead of the fixed
// "value".
#define TRACE_COUNTER2(category_group, name, value1_name, value1_val, value2_name, value2_val)    \
  INTERNAL_TRACE_ADD(                                                                             \
      category_group,                                                                             \
      INTERNAL_TRACE_SPEC(TRACE_EVENT_PHASE_COUNTER, category_group, name, TRACE_EVENT_FLAG_NONE, \
                          INTERNAL_TRACE_NO_ID, INTERNAL_TRACE_NO_ID, INTERNAL_TRACE_NOW),        \
      value1_name, value1_val, value2_name, value2_val)
// The id tells apart counters of the same name, for example one per object when `this` is passed.
// An int count of 3 is recorded as "value" with int64_t 3.
#define TRACE_COUNTER_ID1(category_group, name, id, value)                                        \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_COUNTER, category_group, name, id, INTERNAL_TRACE_NOW, \
                         "value", value)
#define TRACE_COUNTER_ID2(category_group, name, id, value1_name, value1_val, value2_name,         \
                          value2_val)                                                             \
  INTERNAL_TRACE_WITH_ID(TRACE_EVENT_PHASE_COUNTER, category_group, name, id, INTERNAL_TRACE_NOW, \
                         value1_name, value1_val, value2_name, value2_val)

#endif  // PLATFORM_BASE_TRACE_EVENT_TRACE_EVENT_H_
