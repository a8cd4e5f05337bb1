/*
 * Keeps recorded entries in memory and occupies the process-wide recorder slot from construction
 * to destruction. A mutex guards the list, so entries may be added on one thread and read on
 * another.
 */
#include "platform/ukm/test/test_ukm_recorder.h"

#include <utility>

namespace ukm {

TestUkmRecorder::TestUkmRecorder() : previous_(SetForProcess(this)) {}

// Nested recorders have to be destroyed innermost first, because each puts back the pointer it
// found at construction.
TestUkmRecorder::~TestUkmRecorder() { SetForProcess(previous_); }

std::vector<UkmEntry> TestUkmRecorder::GetEntriesByName(std::string_view event_name) const {
  std::lock_guard<std::mutex> hold(lock_);
  // Holds copies, so the result stays valid after the lock is released and more entries arrive.
  std::vector<UkmEntry> found;
  for (const UkmEntry& entry : entries_) {
    if (entry.event_name == event_name) found.push_back(entry);
  }
  return found;
}

size_t TestUkmRecorder::entry_count() const {
  std::lock_guard<std::mutex> hold(lock_);
  return entries_.size();
}

std::optional<int64_t> TestUkmRecorder::GetMetric(const UkmEntry& entry, std::string_view metric) {
  auto it = entry.metrics.find(metric);
  if (it == entry.metrics.end()) return std::nullopt;
  return it->second;
}

void TestUkmRecorder::AddEntry(UkmEntry entry) {
  std::lock_guard<std::mutex> hold(lock_);
  entries_.push_back(std::move(entry));
}

}  // namespace ukm
