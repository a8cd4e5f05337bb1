/*
 * Keeps the histograms in one map by name, under a single lock that registration, lookup and
 * listing all take. Entries are not erased and the map holds pointers, so a returned histogram
 * stays valid and in place after the lock is released.
 */
#include "platform/base/metrics/statistics_recorder.h"

#include <map>
#include <string>

#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"

namespace base {
namespace {

struct HistogramRegistry {
  Lock lock;
  // std::less<> allows a lookup by string_view without building a std::string.
  std::map<std::string, std::unique_ptr<HistogramBase>, std::less<>> histograms GUARDED_BY(lock);
};

HistogramRegistry& GetHistogramRegistry() {
  // Allocated once and not freed, so histograms stay usable while static objects are destroyed at
  // exit.
  static HistogramRegistry* registry = new HistogramRegistry;
  return *registry;
}

}  // namespace

HistogramBase* StatisticsRecorder::RegisterOrDeleteDuplicate(
    std::unique_ptr<HistogramBase> histogram) {
  HistogramRegistry& registry = GetHistogramRegistry();
  AutoLock hold(registry.lock);
  // A new name gets a null entry, filled before the lock is released, so others do not see it
  // empty. For a known name the argument keeps its object, which is destroyed along with it.
  auto [it, inserted] = registry.histograms.try_emplace(histogram->histogram_name());
  if (inserted) it->second = std::move(histogram);
  return it->second.get();
}

HistogramBase* StatisticsRecorder::FindHistogram(std::string_view name) {
  HistogramRegistry& registry = GetHistogramRegistry();
  AutoLock hold(registry.lock);
  auto it = registry.histograms.find(name);
  return it == registry.histograms.end() ? nullptr : it->second.get();
}

std::vector<HistogramBase*> StatisticsRecorder::GetHistograms() {
  HistogramRegistry& registry = GetHistogramRegistry();
  AutoLock hold(registry.lock);
  std::vector<HistogramBase*> histograms;
  histograms.reserve(registry.histograms.size());
  for (auto& [name, histogram] : registry.histograms) histograms.push_back(histogram.get());
  return histograms;
}

}  // namespace base
