/*
 * Records trace events in a bounded, lock-protected queue and answers which category groups are
 * switched on. Enabling stores the category names, then refreshes one flag per known group and a
 * process-wide flag, so tracing code can test a flag instead of taking the lock. Adding an event
 * returns a handle made of a running sequence number; a scope that ends later passes it back to
 * fill in the duration. The number of the oldest kept event ties handles to queue positions, so
 * whatever removes events from the front has to advance it.
 */
#include "platform/base/trace_event/trace_recorder.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/base/time/tick_clock.h"

namespace base::trace_event {
namespace {

constexpr std::string_view kDisabledByDefaultPrefix = "disabled-by-default-";

// Strips only spaces, not tabs or newlines. " loom " gives begin 1 and end 4, so four characters
// are kept; text made of spaces alone becomes empty.
std::string_view Trim(std::string_view text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(' ');
  return text.substr(begin, end - begin + 1);
}

// Takes the first category off a comma-separated list.
std::string_view NextCategory(std::string_view& list) {
  size_t comma = list.find(',');
  std::string_view category = Trim(list.substr(0, comma));
  // With no comma left the list becomes empty, which ends the caller's loop. "a,b" yields "a" and
  // leaves "b"; "a," leaves an empty list.
  list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  return category;
}

}  // namespace

// The first argument with this name wins. The pointer leads into args, so it lasts only as long as
// that element does.
const TraceArgValue* RecordedTraceEvent::FindArg(std::string_view arg_name) const {
  for (const TraceArg& arg : args) {
    if (arg.name == arg_name) return &arg.value;
  }
  return nullptr;
}

// The object is never deleted, so flag pointers handed out by it stay usable through process exit.
TraceRecorder* TraceRecorder::GetInstance() {
  static TraceRecorder* recorder = new TraceRecorder;
  return recorder;
}

// Replaces the previous set instead of adding to it. The views walk over the caller's strings
// without changing them, and empty entries, as in "a,,b", are skipped.
void TraceRecorder::Enable(const std::vector<std::string>& categories) {
  AutoLock hold(lock_);
  enabled_categories_.clear();
  for (std::string_view entry : categories) {
    while (!entry.empty()) {
      std::string_view category = NextCategory(entry);
      if (!category.empty()) enabled_categories_.emplace(category);
    }
  }
  // Callers keep pointers to these flags, so the existing atomics are updated in place. A group
  // first asked for later gets its state on creation.
  for (auto& [group, flag] : group_flags_) {
    flag->store(IsEnabledLocked(group), std::memory_order_relaxed);
  }
  internal::g_tracing_active.store(!enabled_categories_.empty(), std::memory_order_relaxed);
}

// An empty list turns off every group flag and the process-wide one; events already recorded stay.
void TraceRecorder::Disable() { Enable({}); }

bool TraceRecorder::IsCategoryGroupEnabled(std::string_view category_group) {
  return GetCategoryGroupEnabled(category_group)->load(std::memory_order_relaxed);
}

const std::atomic<bool>* TraceRecorder::GetCategoryGroupEnabled(std::string_view category_group) {
  AutoLock hold(lock_);
  auto it = group_flags_.find(category_group);
  if (it == group_flags_.end()) {
    // The initial state is computed under the same lock that Enable() holds, so a new flag cannot
    // miss a concurrent change. Entries are never erased, which keeps the returned pointer valid.
    it = group_flags_
             .emplace(std::string(category_group),
                      std::make_unique<std::atomic<bool>>(IsEnabledLocked(category_group)))
             .first;
  }
  return it->second.get();
}

bool TraceRecorder::IsEnabledLocked(std::string_view category_group) const {
  bool all = enabled_categories_.contains("*");
  while (!category_group.empty()) {
    size_t comma = category_group.find(',');
    std::string_view category = Trim(category_group.substr(0, comma));
    category_group =
        comma == std::string_view::npos ? std::string_view() : category_group.substr(comma + 1);
    if (category.empty()) continue;
    if (enabled_categories_.contains(category)) return true;
    // With "*" enabled, "loom" matches but "disabled-by-default-x" does not; that one has to be
    // enabled by name. A mixed group still passes through its other category.
    if (all && !category.starts_with(kDisabledByDefaultPrefix)) return true;
  }
  return false;
}

std::vector<RecordedTraceEvent> TraceRecorder::events() const {
  AutoLock hold(lock_);
  return {events_.begin(), events_.end()};
}

std::vector<RecordedTraceEvent> TraceRecorder::TakeEvents() {
  AutoLock hold(lock_);
  std::vector<RecordedTraceEvent> taken(std::make_move_iterator(events_.begin()),
                                        std::make_move_iterator(events_.end()));
  // Moves the numbering past everything taken. With first_sequence_ 10 and three events it becomes
  // 13, so handle 12 is recognised as stale and the next event gets 13.
  first_sequence_ += events_.size();
  events_.clear();
  dropped_ = 0;
  return taken;
}

void TraceRecorder::Clear() { TakeEvents(); }

uint64_t TraceRecorder::dropped_events() const {
  AutoLock hold(lock_);
  return dropped_;
}

size_t TraceRecorder::capacity() const {
  AutoLock hold(lock_);
  return capacity_;
}

void TraceRecorder::SetCapacity(size_t capacity) {
  AutoLock hold(lock_);
  // A capacity of zero would make AddEvent() pop from an empty queue.
  capacity_ = std::max<size_t>(capacity, 1);
  while (events_.size() > capacity_) DropOldestLocked();
}

// Needs a non-empty queue. Popping and advancing first_sequence_ belong together, or handles would
// point at the wrong events.
void TraceRecorder::DropOldestLocked() {
  events_.pop_front();
  ++first_sequence_;
  ++dropped_;
}

void TraceRecorder::SetTickClockForTesting(const TickClock* clock) {
  // The release store pairs with the acquire load in Now(), so a thread that sees the pointer also
  // sees the clock as it was set up beforehand.
  clock_.store(clock, std::memory_order_release);
}

TimeTicks TraceRecorder::Now() const {
  const TickClock* clock = clock_.load(std::memory_order_acquire);
  return clock ? clock->NowTicks() : TimeTicks::Now();
}

TraceRecorder::Handle TraceRecorder::AddEvent(RecordedTraceEvent event) {
  AutoLock hold(lock_);
  if (events_.size() >= capacity_) DropOldestLocked();
  events_.push_back(std::move(event));
  // Computed after the push. At capacity 3 holding events 4 to 6, adding drops 4, first_sequence_
  // becomes 5, and the result is 5 + 3 - 1 = 7.
  return {first_sequence_ + events_.size() - 1};
}

void TraceRecorder::SetDuration(Handle handle, TimeTicks end) {
  AutoLock hold(lock_);
  // Events taken, cleared or dropped since the scope began are gone; nothing to update.
  if (handle.sequence < first_sequence_) return;
  const uint64_t index = handle.sequence - first_sequence_;
  if (index >= events_.size()) return;
  RecordedTraceEvent& event = events_[index];
  event.duration = end - event.timestamp;
}

}  // namespace base::trace_event
