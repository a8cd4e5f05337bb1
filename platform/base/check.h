#ifndef PLATFORM_BASE_CHECK_H_
#define PLATFORM_BASE_CHECK_H_

#include <sstream>
#include <string>

#include "platform/base/logging.h"
#include "platform/base/platform_export.h"

// Invariant checks of this process's own state. A failed check logs
// "Check failed: <condition>" (plus ". <streamed text>" when text is streamed) with file and line,
// then ends the process. Never use them for input that comes from outside.
//
//   CHECK(ptr) << "extra";     DCHECK(x): debug builds only; the condition is not evaluated
//   NOTREACHED();              otherwise.
namespace logging {

class LOOM_PLATFORM_EXPORT CheckError {
 public:
  CheckError(const char* file, int line, std::string failure);
  CheckError(const CheckError&) = delete;
  CheckError& operator=(const CheckError&) = delete;
  // Logs at FATAL and ends the process.
  ~CheckError();

  std::ostream& stream() { return extra_; }

 private:
  const char* const file_;
  const int line_;
  std::string failure_;
  std::ostringstream extra_;
};

}  // namespace logging

#define CHECK(condition)                                                               \
  LOGGING_LAZY_STREAM(                                                                 \
      ::logging::CheckError(__FILE__, __LINE__, "Check failed: " #condition).stream(), \
      __builtin_expect(!(condition), 0))

#define NOTREACHED() ::logging::CheckError(__FILE__, __LINE__, "NOTREACHED hit").stream()

#if DCHECK_IS_ON()
#define DCHECK(condition) CHECK(condition)
#else
#define DCHECK(condition)                                                             \
  LOGGING_EAT_STREAM(                                                                 \
      ::logging::CheckError(__FILE__, __LINE__, "Check failed: " #condition).stream() \
      << !(condition))
#endif

#endif  // PLATFORM_BASE_CHECK_H_
