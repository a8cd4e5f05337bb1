/*
 * Collects the metrics of one entry and moves the finished entry into a recorder.
 */
#include "platform/ukm/ukm_entry_builder.h"

#include <string>
#include <utility>

namespace ukm {

UkmEntryBuilder::UkmEntryBuilder(SourceId source_id, std::string_view event_name) {
  entry_.source_id = source_id;
  entry_.event_name = std::string(event_name);
}

UkmEntryBuilder::~UkmEntryBuilder() = default;

UkmEntryBuilder& UkmEntryBuilder::SetMetric(std::string_view name, int64_t value) {
  entry_.metrics.insert_or_assign(std::string(name), value);
  return *this;
}

void UkmEntryBuilder::Record(UkmRecorder* recorder) {
  recorder->AddEntry(std::move(entry_));
  // A moved-from entry has unspecified contents, so it is replaced; the source id and event name
  // go back to their defaults too.
  entry_ = UkmEntry();
}

}  // namespace ukm
