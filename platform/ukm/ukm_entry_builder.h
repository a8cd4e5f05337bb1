#ifndef PLATFORM_UKM_UKM_ENTRY_BUILDER_H_
#define PLATFORM_UKM_UKM_ENTRY_BUILDER_H_

#include <cstdint>
#include <string_view>

#include "platform/ukm/ukm_recorder.h"

namespace ukm {

// Builds one entry for a page and an event name, metric by metric, then records it.
class UkmEntryBuilder {
 public:
  UkmEntryBuilder(SourceId source_id, std::string_view event_name);
  UkmEntryBuilder(const UkmEntryBuilder&) = delete;
  UkmEntryBuilder& operator=(const UkmEntryBuilder&) = delete;
  ~UkmEntryBuilder();

  // Sets or replaces a metric.
  UkmEntryBuilder& SetMetric(std::string_view name, int64_t value);

  // Hands the entry to `recorder`; the builder is empty afterwards.
  void Record(UkmRecorder* recorder);

 private:
  UkmEntry entry_;
};

}  // namespace ukm

#endif  // PLATFORM_UKM_UKM_ENTRY_BUILDER_H_
