/*
 * Builds a JSON tree in memory through writer-style calls and prints it as text. The public
 * methods forward to a Writer, which keeps a stack of pointers from the root to the innermost open
 * container; values go into the top one. Begin calls push, End calls pop, and a call that does not
 * fit the open container fails a CHECK. Printing starts at the root, so it also works while
 * containers are still open and shows what has been written so far.
 */
#include "platform/base/trace_event/traced_value.h"

#include <vector>

#include "nlohmann/json.hpp"
#include "platform/base/check_op.h"

namespace base::trace_event {

// Keeps the path of open containers; pointers into the tree stay valid because only the
// innermost container ever grows.
class TracedValue::Writer {
 public:
  // The stack starts with the address of the member root_, so a Writer must stay where it was
  // built.
  Writer() : root_(nlohmann::ordered_json::object()) { stack_.push_back(&root_); }

  template <typename T>
  void Set(std::string_view name, T&& value) {
    CHECK(current().is_object());
    // Setting a name again overwrites its value, and the key keeps its first position.
    current()[std::string(name)] = std::forward<T>(value);
  }
  template <typename T>
  void Append(T&& value) {
    CHECK(current().is_array());
    current().push_back(std::forward<T>(value));
  }
  void BeginIn(std::string_view name, nlohmann::ordered_json value) {
    CHECK(current().is_object());
    // The reference is to the stored child, not to the argument. Reusing a name discards what was
    // there before.
    nlohmann::ordered_json& child = current()[std::string(name)] = std::move(value);
    stack_.push_back(&child);
  }
  void BeginIn(nlohmann::ordered_json value) {
    CHECK(current().is_array());
    current().push_back(std::move(value));
    // The address is taken after the push, because growing the array may move its elements.
    // Earlier siblings can move freely, since they are already closed and no longer on the stack.
    stack_.push_back(&current().back());
  }
  void End(bool dictionary) {
    // The root is never popped, so current() always has a container to return.
    CHECK_GT(stack_.size(), 1u) << "no open container";
    // Catches crossed pairs, such as EndDictionary() while an array is open.
    CHECK_EQ(current().is_object(), dictionary);
    stack_.pop_back();
  }
  const nlohmann::ordered_json& root() const { return root_; }

 private:
  nlohmann::ordered_json& current() { return *stack_.back(); }

  nlohmann::ordered_json root_;
  std::vector<nlohmann::ordered_json*> stack_;
};

TracedValue::TracedValue() : writer_(std::make_unique<Writer>()) {}
// Defined here because destroying the unique_ptr needs the complete Writer type.
TracedValue::~TracedValue() = default;

void TracedValue::SetInteger(std::string_view name, int64_t value) { writer_->Set(name, value); }
// JSON has no NaN or infinity; nlohmann prints such values as null.
void TracedValue::SetDouble(std::string_view name, double value) { writer_->Set(name, value); }
void TracedValue::SetBoolean(std::string_view name, bool value) { writer_->Set(name, value); }
void TracedValue::SetString(std::string_view name, std::string_view value) {
  writer_->Set(name, std::string(value));
}
void TracedValue::BeginDictionary(std::string_view name) {
  writer_->BeginIn(name, nlohmann::ordered_json::object());
}
void TracedValue::BeginArray(std::string_view name) {
  writer_->BeginIn(name, nlohmann::ordered_json::array());
}

void TracedValue::AppendInteger(int64_t value) { writer_->Append(value); }
void TracedValue::AppendDouble(double value) { writer_->Append(value); }
void TracedValue::AppendBoolean(bool value) { writer_->Append(value); }
void TracedValue::AppendString(std::string_view value) { writer_->Append(std::string(value)); }
void TracedValue::BeginDictionary() { writer_->BeginIn(nlohmann::ordered_json::object()); }
void TracedValue::BeginArray() { writer_->BeginIn(nlohmann::ordered_json::array()); }

void TracedValue::EndDictionary() { writer_->End(/*dictionary=*/true); }
void TracedValue::EndArray() { writer_->End(/*dictionary=*/false); }

// Appends, so text already in the output stays in front.
void TracedValue::AppendAsTraceFormat(std::string* out) const { out->append(ToJSONWithIndent(-1)); }

std::string TracedValue::ToJSONWithIndent(int indent) const {
  // Invalid UTF-8 in strings is replaced rather than ending the process.
  return writer_->root().dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string TracedValueJSON::ToJSON() const { return ToJSONWithIndent(-1); }

// Three spaces for each nesting level.
std::string TracedValueJSON::ToFormattedJSON() const { return ToJSONWithIndent(3); }

}  // namespace base::trace_event
