/*
 * Collects validation error reports by being registered as an observer from construction to
 * destruction. One mutex guards the list, because reports may come in on other threads than the
 * one that reads them.
 */
#include "platform/weft/test/validation_error_recorder.h"

namespace weft::test {

ValidationErrorRecorder::ValidationErrorRecorder() { internal::AddValidationErrorObserver(this); }

ValidationErrorRecorder::~ValidationErrorRecorder() {
  internal::RemoveValidationErrorObserver(this);
}

// Returns a copy, which later reports or Clear() do not change.
std::vector<internal::ValidationErrorReport> ValidationErrorRecorder::reports() const {
  std::lock_guard<std::mutex> hold(lock_);
  return reports_;
}

internal::ValidationError ValidationErrorRecorder::first_error() const {
  std::lock_guard<std::mutex> hold(lock_);
  return reports_.empty() ? internal::ValidationError::kNone : reports_.front().error;
}

void ValidationErrorRecorder::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  reports_.clear();
}

void ValidationErrorRecorder::OnValidationError(const internal::ValidationErrorReport& report) {
  std::lock_guard<std::mutex> hold(lock_);
  reports_.push_back(report);
}

}  // namespace weft::test
