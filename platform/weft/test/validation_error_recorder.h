#ifndef PLATFORM_WEFT_TEST_VALIDATION_ERROR_RECORDER_H_
#define PLATFORM_WEFT_TEST_VALIDATION_ERROR_RECORDER_H_

#include <mutex>
#include <vector>

#include "platform/weft/validation_errors.h"

namespace weft::test {

// Records every refusal reported in the process while it lives (from any thread).
class ValidationErrorRecorder : public internal::ValidationErrorObserver {
 public:
  ValidationErrorRecorder();
  ValidationErrorRecorder(const ValidationErrorRecorder&) = delete;
  ValidationErrorRecorder& operator=(const ValidationErrorRecorder&) = delete;
  ~ValidationErrorRecorder() override;

  std::vector<internal::ValidationErrorReport> reports() const;
  // The first report's error, or kNone.
  internal::ValidationError first_error() const;
  void Clear();

 private:
  void OnValidationError(const internal::ValidationErrorReport& report) override;

  mutable std::mutex lock_;
  std::vector<internal::ValidationErrorReport> reports_;
};

}  // namespace weft::test

#endif  // PLATFORM_WEFT_TEST_VALIDATION_ERROR_RECORDER_H_
