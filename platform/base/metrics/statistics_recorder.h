#ifndef PLATFORM_BASE_METRICS_STATISTICS_RECORDER_H_
#define PLATFORM_BASE_METRICS_STATISTICS_RECORDER_H_

#include <memory>
#include <string_view>
#include <vector>

#include "platform/base/metrics/histogram_base.h"

namespace base {

// The process-wide registry of histograms, by name. Histograms are never removed. Thread-safe.
class StatisticsRecorder {
 public:
  StatisticsRecorder() = delete;

  // Registers `histogram` unless one of that name exists; returns the registered one.
  static HistogramBase* RegisterOrDeleteDuplicate(std::unique_ptr<HistogramBase> histogram);
  static HistogramBase* FindHistogram(std::string_view name);
  // Every registered histogram, ordered by name.
  static std::vector<HistogramBase*> GetHistograms();
};

}  // namespace base

#endif  // PLATFORM_BASE_METRICS_STATISTICS_RECORDER_H_
