/*
 * Formats a location as text; without a file name the line number is left out too.
 */
#include "platform/base/location.h"

namespace base {

std::string Location::ToString() const {
  std::string text = function_name_ ? function_name_ : "unknown";
  if (file_name_) {
    text += '@';
    text += file_name_;
    text += ':';
    text += std::to_string(line_number_);
  }
  return text;
}

}  // namespace base
