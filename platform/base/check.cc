/*
 * Reports a failed check as one fatal log message, written on destruction so that it includes the
 * text gathered in extra_.
 */
#include "platform/base/check.h"

#include <utility>

namespace logging {

CheckError::CheckError(const char* file, int line, std::string failure)
    : file_(file), line_(line), failure_(std::move(failure)) {}

CheckError::~CheckError() {
  std::string extra = extra_.str();
  LogMessage message(file_, line_, LOGGING_FATAL);
  message.stream() << failure_;
  if (!extra.empty()) message.stream() << ". " << extra;
}

}  // namespace logging
