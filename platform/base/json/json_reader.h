#ifndef PLATFORM_BASE_JSON_JSON_READER_H_
#define PLATFORM_BASE_JSON_JSON_READER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/check.h"
#include "platform/base/values.h"

namespace base {

// Reads JSON text (RFC 8259: no comments, no trailing commas, nothing after the value) into a
// Value. Malformed or unrepresentable input is refused with an error, never a crash. Integers
// that fit an int become INTEGER, other numbers DOUBLE; numbers beyond the double range and
// nesting deeper than the limit are refused. Of repeated keys the last one wins.
class JSONReader {
 public:
  static constexpr size_t kDefaultMaxDepth = 200;

  struct Error {
    std::string message;
    int line = 0;    // 1-based; 0 when not known.
    int column = 0;  // 1-based; 0 when not known.
  };

  // Either a value or the error that refused the text.
  class Result {
   public:
    explicit Result(Value value) : value_(std::move(value)) {}
    explicit Result(Error error) : error_(std::move(error)) {}

    bool has_value() const { return value_.has_value(); }
    explicit operator bool() const { return has_value(); }
    // Only for a result that has a value.
    Value& value() {
      CHECK(has_value());
      return *value_;
    }
    const Value& value() const {
      CHECK(has_value());
      return *value_;
    }
    Value& operator*() { return value(); }
    Value* operator->() { return &value(); }
    const Error& error() const { return error_; }

   private:
    std::optional<Value> value_;
    Error error_;
  };

  static std::optional<Value> Read(std::string_view json, size_t max_depth = kDefaultMaxDepth);
  static Result ReadAndReturnValueWithError(std::string_view json,
                                            size_t max_depth = kDefaultMaxDepth);
};

}  // namespace base

#endif  // PLATFORM_BASE_JSON_JSON_READER_H_
