/*
 * Records why a message was refused and tells registered observers about it. Reports made with a
 * context go through Report(), which stores the error in the context, copies the interface, method
 * and direction out of it, and calls NotifyValidationError(). ReportValidationErrorForMessage()
 * has no context and builds the report itself, so no first error is kept there. The notifier adds
 * to a per-thread count and then calls the observers under one lock shared by the whole process.
 */
#include "platform/weft/validation_errors.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/weft/validation_context.h"

namespace weft::internal {

namespace {

// Holds plain pointers and owns none of them, so an observer has to be removed before it is
// destroyed.
struct ObserverList {
  base::Lock lock;
  std::vector<ValidationErrorObserver*> observers GUARDED_BY(lock);
};

ObserverList& Observers() {
  // Allocated on first use and never deleted, so reports made while statics are being destroyed
  // still find a live list and lock.
  static ObserverList* list = new ObserverList;
  return *list;
}

std::atomic<size_t> g_invalid_string_count{0};
// Needs no lock or atomic because each thread touches only its own copy. It grows even when no
// observer is registered.
thread_local uint64_t g_reports_on_thread = 0;

void Report(ValidationContext* context, ValidationError error, std::string_view text,
            int field_position) {
  // The context keeps only its first error, but the notification below happens on each call, so
  // observers can see more reports than error() shows.
  context->set_error(error);
  ValidationErrorReport report;
  report.error = error;
  report.text = std::string(text);
  report.interface_name = context->interface_name();
  report.method_index = context->method_index();
  report.is_reply = context->is_reply();
  report.field_position = field_position;
  NotifyValidationError(report);
}

}  // namespace

const char* ValidationErrorToString(ValidationError error) {
  // There is no default case, which lets the compiler warn about an enumerator without a name. A
  // number outside the enum falls out of the switch to the last return.
  switch (error) {
    case ValidationError::kNone:
      return "VALIDATION_OK";
    case ValidationError::kMisalignedData:
      return "VALIDATION_ERROR_MISALIGNED_OBJECT";
    case ValidationError::kDataOutOfRange:
      return "VALIDATION_ERROR_ILLEGAL_MEMORY_RANGE";
    case ValidationError::kBadStructHeader:
      return "VALIDATION_ERROR_UNEXPECTED_STRUCT_HEADER";
    case ValidationError::kBadArrayHeader:
      return "VALIDATION_ERROR_UNEXPECTED_ARRAY_HEADER";
    case ValidationError::kIllegalHandle:
      return "VALIDATION_ERROR_ILLEGAL_HANDLE";
    case ValidationError::kBadMessageHeader:
      return "VALIDATION_ERROR_MESSAGE_HEADER_INVALID";
    case ValidationError::kBadPointerOffset:
      return "VALIDATION_ERROR_ILLEGAL_POINTER";
    case ValidationError::kMissingValue:
      return "VALIDATION_ERROR_UNEXPECTED_NULL_POINTER";
    case ValidationError::kBadMessageFlags:
      return "VALIDATION_ERROR_MESSAGE_HEADER_INVALID_FLAGS";
    case ValidationError::kUnknownMessageName:
      return "VALIDATION_ERROR_MESSAGE_HEADER_UNKNOWN_METHOD";
    case ValidationError::kUnexpectedRequestId:
      return "VALIDATION_ERROR_MESSAGE_HEADER_UNEXPECTED_REQUEST_ID";
    case ValidationError::kBadUnionHeader:
      return "VALIDATION_ERROR_UNEXPECTED_UNION_HEADER";
    case ValidationError::kBadMessage:
      return "VALIDATION_ERROR_BAD_MESSAGE";
    case ValidationError::kMapKeyValueCountMismatch:
      return "VALIDATION_ERROR_DIFFERENT_SIZED_ARRAYS_IN_MAP";
    case ValidationError::kUnknownUnionTag:
      return "VALIDATION_ERROR_UNKNOWN_UNION_TAG";
    case ValidationError::kUnknownEnumValue:
      return "VALIDATION_ERROR_UNKNOWN_ENUM_VALUE";
    case ValidationError::kReadFailed:
      return "VALIDATION_ERROR_DESERIALIZATION_FAILED";
    case ValidationError::kNestingTooDeep:
      return "VALIDATION_ERROR_MAX_RECURSION_DEPTH";
    case ValidationError::kIllegalInterfaceId:
      return "VALIDATION_ERROR_ILLEGAL_INTERFACE_ID";
  }
  return "VALIDATION_ERROR_UNKNOWN";
}

void AddValidationErrorObserver(ValidationErrorObserver* observer) {
  ObserverList& list = Observers();
  base::AutoLock hold(list.lock);
  list.observers.push_back(observer);
}

void RemoveValidationErrorObserver(ValidationErrorObserver* observer) {
  ObserverList& list = Observers();
  base::AutoLock hold(list.lock);
  // Erases every entry equal to `observer`, so one call undoes repeated registrations; an unknown
  // pointer changes nothing.
  std::erase(list.observers, observer);
}

void NotifyValidationError(const ValidationErrorReport& report) {
  ++g_reports_on_thread;
  ObserverList& list = Observers();
  // The lock stays held during the callbacks: once RemoveValidationErrorObserver() returns, that
  // observer gets no further calls. A callback must not add or remove observers or report an
  // error, as that would take the same lock again.
  base::AutoLock hold(list.lock);
  for (ValidationErrorObserver* observer : list.observers) observer->OnValidationError(report);
}

uint64_t ValidationErrorsReportedOnThisThread() { return g_reports_on_thread; }

void ReportValidationError(ValidationContext* context, ValidationError error,
                           std::string_view description) {
  Report(context, error, description, -1);
}

void ReportNonNullableValidationError(ValidationContext* context, ValidationError error,
                                      int field_index) {
  // Leaves the text empty; the field position alone tells observers which value was missing.
  Report(context, error, {}, field_index);
}

void ReportValidationErrorForMessage(Message* message, ValidationError error,
                                     const char* interface_name, int method_index, bool is_reply) {
  ValidationErrorReport report;
  report.error = error;
  report.interface_name = interface_name;
  report.method_index = method_index;
  report.is_reply = is_reply;
  NotifyValidationError(report);
}

std::string MakeMessageWithExpectedArraySize(const char* message, size_t size,
                                             size_t expected_size) {
  return std::string(message) + " (size " + std::to_string(size) + ", expected " +
         std::to_string(expected_size) + ")";
}

std::string MakeMessageWithArrayIndex(const char* message, size_t size, size_t index) {
  return std::string(message) + " (size " + std::to_string(size) + ", index " +
         std::to_string(index) + ")";
}

void RecordInvalidStringDeserialization() {
  // Relaxed order is enough because the count is a plain total and no other data is published
  // through it.
  g_invalid_string_count.fetch_add(1, std::memory_order_relaxed);
}

size_t GetInvalidStringDeserializationCountForTesting() {
  return g_invalid_string_count.load(std::memory_order_relaxed);
}

}  // namespace weft::internal
