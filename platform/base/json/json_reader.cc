/*
 * Reads JSON by letting the nlohmann parser send events to a builder that assembles a Value. An
 * opening bracket pushes a frame; scalars and finished containers go through Add, which puts them
 * in the innermost open container or makes them the root. A handler that returns false stops the
 * parse and leaves an error in the builder, otherwise the root is ready to take. A builder holds
 * the state of one parse, so each read makes its own.
 */
#include "platform/base/json/json_reader.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace base {
namespace {

using Json = nlohmann::json;

// Builds the Value from the parser's events. Containers under construction live on a heap
// stack, so deep input costs memory, not native stack, up to the depth limit.
class ValueBuilder {
 public:
  explicit ValueBuilder(size_t max_depth) : max_depth_(max_depth) {}

  bool null() { return Add(Value()); }
  bool boolean(bool value) { return Add(Value(value)); }
  // The parser sends negative integers here and the others to number_unsigned.
  bool number_integer(Json::number_integer_t value) {
    if (value >= std::numeric_limits<int>::lowest() && value <= std::numeric_limits<int>::max())
      return Add(Value(static_cast<int>(value)));
    // Integers outside the int range become doubles, so those beyond 2^53 may be rounded.
    return Add(Value(static_cast<double>(value)));
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    if (value <= static_cast<Json::number_unsigned_t>(std::numeric_limits<int>::max()))
      return Add(Value(static_cast<int>(value)));
    return Add(Value(static_cast<double>(value)));
  }
  bool number_float(Json::number_float_t value, const Json::string_t&) {
    if (!std::isfinite(value)) return Fail("Number out of range");
    return Add(Value(value));
  }
  bool string(Json::string_t& value) { return Add(Value(std::move(value))); }
  bool binary(Json::binary_t&) { return Fail("Binary data is not JSON"); }

  bool start_object(size_t) { return Open(Value::Dict()); }
  bool key(Json::string_t& key) {
    // The key waits in its own frame while a nested container is built above it, and is used when
    // that container closes.
    open_.back().key = std::move(key);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(size_t) { return Open(Value::List()); }
  bool end_array() { return Close(); }

  bool parse_error(size_t position, const std::string&, const Json::exception& error) {
    std::string_view message = error.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (size_t tag_end = message.find("] "); tag_end != std::string_view::npos)
      message.remove_prefix(tag_end + 2);
    error_.message = std::string(message);
    error_position_ = position;
    return false;
  }

  std::optional<Value> TakeRoot() { return std::move(root_); }
  JSONReader::Error TakeError(std::string_view json) {
    if (error_position_) SetLineAndColumn(json, *error_position_);
    return std::move(error_);
  }

 private:
  struct Frame {
    Value container;
    std::string key;  // The key awaiting its value, when the container is a dictionary.
  };

  bool Open(auto container) {
    // Checked before the push, so max_depth containers may be open at once: with a limit of 9, the
    // tenth nested bracket fails.
    if (open_.size() >= max_depth_) return Fail("Exceeded the maximum nesting depth");
    open_.push_back({Value(std::move(container)), std::string()});
    return true;
  }

  bool Close() {
    // The finished container must leave the stack before Add runs, so that Add sees its parent, or
    // an empty stack for the root.
    Value container = std::move(open_.back().container);
    open_.pop_back();
    return Add(std::move(container));
  }

  bool Add(Value value) {
    if (open_.empty()) {
      root_ = std::move(value);
    } else if (Value::List* list = open_.back().container.GetIfList()) {
      list->Append(std::move(value));
    } else {
      open_.back().container.GetDict().Set(open_.back().key, std::move(value));
    }
    return true;
  }

  // Leaves error_position_ unset, so these errors report line and column 0.
  bool Fail(std::string message) {
    error_.message = std::move(message);
    return false;
  }

  // `position` counts the bytes read, up to and including the offending one.
  void SetLineAndColumn(std::string_view json, size_t position) {
    error_.line = 1;
    error_.column = 1;
    for (size_t i = 0; i + 1 < position && i < json.size(); ++i) {
      if (json[i] == '\n') {
        ++error_.line;
        error_.column = 1;
      } else {
        ++error_.column;
      }
    }
  }

  const size_t max_depth_;
  std::vector<Frame> open_;
  std::optional<Value> root_;
  JSONReader::Error error_;
  std::optional<size_t> error_position_;
};

}  // namespace

std::optional<Value> JSONReader::Read(std::string_view json, size_t max_depth) {
  ValueBuilder builder(max_depth);
  if (!Json::sax_parse(json.begin(), json.end(), &builder)) return std::nullopt;
  return builder.TakeRoot();
}

JSONReader::Result JSONReader::ReadAndReturnValueWithError(std::string_view json,
                                                           size_t max_depth) {
  ValueBuilder builder(max_depth);
  if (!Json::sax_parse(json.begin(), json.end(), &builder)) return Result(builder.TakeError(json));
  // A successful parse has delivered exactly one top-level value, so the root is set here.
  return Result(*builder.TakeRoot());
}

}  // namespace base
