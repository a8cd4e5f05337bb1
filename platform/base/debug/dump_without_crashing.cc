/*
 * Counts and reports dumps, throttled per location. DumpWithoutCrashing reads the clock, checks
 * the location's last dump time and updates the state under one lock, then calls the installed
 * function with the lock released. The setters and test hooks work on the same process-wide state
 * under that lock.
 */
#include "platform/base/debug/dump_without_crashing.h"

#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/base/logging.h"
#include "platform/base/time/default_tick_clock.h"

namespace base::debug {
namespace {

void LogDump(const Location& location) {
  logging::LogMessage(location.file_name() ? location.file_name() : "", location.line_number(),
                      logging::LOGGING_ERROR)
          .stream()
      << "DumpWithoutCrashing at " << location.ToString();
}

// Locations compare by their texts: the same place may be spelled by different pointers.
using LocationKey = std::tuple<std::string, std::string, int>;

struct DumpState {
  std::mutex lock;
  const TickClock* clock = nullptr;
  DumpWithoutCrashingFunction function = &LogDump;
  size_t count = 0;
  std::map<LocationKey, TimeTicks> last_dump;
};

DumpState& GetState() {
  static DumpState* state = new DumpState;
  return *state;
}

LocationKey KeyOf(const Location& location) {
  // A null name becomes an empty text, since std::string must not be built from a null pointer.
  auto text = [](const char* s) { return std::string(s ? s : ""); };
  return {text(location.function_name()), text(location.file_name()), location.line_number()};
}

}  // namespace

bool DumpWithoutCrashing(const Location& location, TimeDelta interval) {
  DumpState& state = GetState();
  DumpWithoutCrashingFunction function;
  {
    std::lock_guard<std::mutex> hold(state.lock);
    const TickClock* clock = state.clock ? state.clock : DefaultTickClock::GetInstance();
    TimeTicks now = clock->NowTicks();
    auto [it, first] = state.last_dump.try_emplace(KeyOf(location), now);
    if (!first) {
      // A dropped call leaves the stored time alone, so steady calls cannot extend the window; a
      // gap of exactly the interval passes.
      if (now - it->second < interval) return false;
      it->second = now;
    }
    ++state.count;
    function = state.function;
  }
  // Runs outside the lock, so the function may itself call into this API without deadlocking on
  // the non-recursive mutex. With a null function the dump is still counted and reported as taken.
  if (function) function(location);
  return true;
}

void SetDumpWithoutCrashingFunction(DumpWithoutCrashingFunction function) {
  DumpState& state = GetState();
  std::lock_guard<std::mutex> hold(state.lock);
  state.function = function;
}

void SetDumpWithoutCrashingClockForTesting(const TickClock* clock) {
  DumpState& state = GetState();
  std::lock_guard<std::mutex> hold(state.lock);
  // Only the pointer is kept, so the clock must stay alive until it is replaced.
  state.clock = clock;
}

size_t GetDumpWithoutCrashingCountForTesting() {
  DumpState& state = GetState();
  std::lock_guard<std::mutex> hold(state.lock);
  return state.count;
}

void ResetDumpWithoutCrashingForTesting() {
  DumpState& state = GetState();
  std::lock_guard<std::mutex> hold(state.lock);
  state.count = 0;
  state.last_dump.clear();
}

}  // namespace base::debug
