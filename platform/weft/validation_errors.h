#ifndef PLATFORM_WEFT_VALIDATION_ERRORS_H_
#define PLATFORM_WEFT_VALIDATION_ERRORS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/platform_export.h"

namespace weft {
class Message;
}

namespace weft::internal {

class ValidationContext;

// Why a message was refused. The numbers are part of what peers and tests observe.
enum class ValidationError : int32_t {
  kNone = 0,
  kMisalignedData = 1,
  kDataOutOfRange = 2,
  kBadStructHeader = 3,
  kBadArrayHeader = 4,
  kIllegalHandle = 5,
  kBadMessageHeader = 6,
  kBadPointerOffset = 7,
  kMissingValue = 8,
  kBadMessageFlags = 9,
  kUnknownMessageName = 10,
  kUnexpectedRequestId = 11,
  kBadUnionHeader = 12,
  kBadMessage = 13,
  kMapKeyValueCountMismatch = 14,
  kUnknownUnionTag = 15,
  kUnknownEnumValue = 16,
  kReadFailed = 17,
  kNestingTooDeep = 18,
  // An associated endpoint's interface id that the pipe does not know, one used before, or a
  // slot naming no entry of the message's id list.
  kIllegalInterfaceId = 19,
};

const char* ValidationErrorToString(ValidationError error);

// One refusal as recorded for observers (tests).
struct ValidationErrorReport {
  ValidationError error = ValidationError::kNone;
  std::string text;
  std::string interface_name;
  int method_index = -1;
  bool is_reply = false;
  // The 1-based field position of a missing value (0 and 1 for map keys and values), else -1.
  int field_position = -1;
};

// Sees every refusal in the process, on the thread that refused. Registration is for tests.
class ValidationErrorObserver {
 public:
  virtual void OnValidationError(const ValidationErrorReport& report) = 0;

 protected:
  virtual ~ValidationErrorObserver() = default;
};
void AddValidationErrorObserver(ValidationErrorObserver* observer);
void RemoveValidationErrorObserver(ValidationErrorObserver* observer);
void NotifyValidationError(const ValidationErrorReport& report);
// How many refusals this thread has reported so far.
uint64_t ValidationErrorsReportedOnThisThread();

// Records the failure in `context` (the first one counts) and tells the observers.
LOOM_PLATFORM_EXPORT void ReportValidationError(ValidationContext* context, ValidationError error,
                                                std::string_view description = {});
// A required pointer, union or handle was null at 1-based `field_index`.
LOOM_PLATFORM_EXPORT void ReportNonNullableValidationError(ValidationContext* context,
                                                           ValidationError error, int field_index);
// A validated message that could not be read into the program's types.
LOOM_PLATFORM_EXPORT void ReportValidationErrorForMessage(Message* message, ValidationError error,
                                                          const char* interface_name,
                                                          int method_index, bool is_reply);

// "<message> (size N, expected M)" and "<message> (size N, index I)".
LOOM_PLATFORM_EXPORT std::string MakeMessageWithExpectedArraySize(const char* message, size_t size,
                                                                  size_t expected_size);
LOOM_PLATFORM_EXPORT std::string MakeMessageWithArrayIndex(const char* message, size_t size,
                                                           size_t index);

// Counts strings that were not valid UTF-8 (they are still delivered).
LOOM_PLATFORM_EXPORT void RecordInvalidStringDeserialization();
size_t GetInvalidStringDeserializationCountForTesting();

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_VALIDATION_ERRORS_H_
