#ifndef PLATFORM_UKM_TEST_TEST_UKM_RECORDER_H_
#define PLATFORM_UKM_TEST_TEST_UKM_RECORDER_H_

#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/ukm/ukm_recorder.h"

namespace ukm {

// The process's recorder while it lives (restoring the previous one afterwards); keeps every
// entry for tests to read.
class TestUkmRecorder : public UkmRecorder {
 public:
  TestUkmRecorder();
  ~TestUkmRecorder() override;

  std::vector<UkmEntry> GetEntriesByName(std::string_view event_name) const;
  size_t entry_count() const;

  // The metric's value in `entry`, or none when the entry lacks it.
  static std::optional<int64_t> GetMetric(const UkmEntry& entry, std::string_view metric);

  // UkmRecorder:
  void AddEntry(UkmEntry entry) override;

 private:
  UkmRecorder* const previous_;
  mutable std::mutex lock_;
  std::vector<UkmEntry> entries_;
};

}  // namespace ukm

#endif  // PLATFORM_UKM_TEST_TEST_UKM_RECORDER_H_
