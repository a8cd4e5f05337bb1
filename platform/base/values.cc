/*
 * Implements a JSON-like value: a variant holding nothing, a scalar, a string, or a nested
 * dictionary or list of further values. Lookups in a dictionary return null or an empty optional
 * when the key is missing or the type differs, while the Get accessors on a value treat a wrong
 * type as a broken invariant and CHECK. Typed setters and appenders wrap their argument in a value
 * and store it. Containers own their contents, so moving hands a whole tree over and deep copies
 * are made through Clone(), which recurses between values and containers.
 */
#include "platform/base/values.h"

#include <utility>

#include "platform/base/check.h"
#include "platform/base/json/json_writer.h"

namespace base {
namespace {

template <class T>
std::string PrettyJson(const T& container) {
  std::string json;
  // A Value can only take a container over, so the caller's const one is cloned first. Printing
  // therefore costs a deep copy.
  JSONWriter::WriteWithOptions(Value(container.Clone()), JSONWriter::OPTIONS_PRETTY_PRINT, &json);
  return json;
}

}  // namespace

// Value::Dict ---------------------------------------------------------------

Value::Dict::Dict() = default;
// Declaring the moves suppresses the implicit copy operations, which leaves Clone() as the way to
// duplicate a dictionary.
Value::Dict::Dict(Dict&&) noexcept = default;
Value::Dict& Value::Dict::operator=(Dict&&) noexcept = default;
Value::Dict::~Dict() = default;

Value::Dict Value::Dict::Clone() const {
  Dict copy;
  copy.storage_.reserve(storage_.size());
  // Keys in the source are unique, so each try_emplace inserts. Value::Clone() comes back here for
  // nested dictionaries.
  for (const auto& [key, value] : storage_) copy.storage_.try_emplace(key, value.Clone());
  return copy;
}

bool Value::Dict::empty() const { return storage_.empty(); }
size_t Value::Dict::size() const { return storage_.size(); }
Value::Dict::iterator Value::Dict::begin() { return storage_.begin(); }
Value::Dict::const_iterator Value::Dict::begin() const { return storage_.begin(); }
Value::Dict::iterator Value::Dict::end() { return storage_.end(); }
Value::Dict::const_iterator Value::Dict::end() const { return storage_.end(); }
void Value::Dict::clear() { storage_.clear(); }
bool Value::Dict::contains(std::string_view key) const { return storage_.contains(key); }

// The pointer leads into this dictionary's storage and must not be used once the entry is removed.
Value* Value::Dict::Find(std::string_view key) {
  auto it = storage_.find(key);
  return it == storage_.end() ? nullptr : &it->second;
}

const Value* Value::Dict::Find(std::string_view key) const {
  auto it = storage_.find(key);
  return it == storage_.end() ? nullptr : &it->second;
}

// An absent key and a value of another type both give nullopt; callers that must tell them apart
// can use Find().
std::optional<bool> Value::Dict::FindBool(std::string_view key) const {
  const Value* value = Find(key);
  return value ? value->GetIfBool() : std::nullopt;
}

std::optional<int> Value::Dict::FindInt(std::string_view key) const {
  const Value* value = Find(key);
  return value ? value->GetIfInt() : std::nullopt;
}

// Integers are accepted too, because GetIfDouble() widens them: a stored 3 is returned as 3.0.
std::optional<double> Value::Dict::FindDouble(std::string_view key) const {
  const Value* value = Find(key);
  return value ? value->GetIfDouble() : std::nullopt;
}

const std::string* Value::Dict::FindString(std::string_view key) const {
  const Value* value = Find(key);
  return value ? value->GetIfString() : nullptr;
}

std::string* Value::Dict::FindString(std::string_view key) {
  Value* value = Find(key);
  return value ? value->GetIfString() : nullptr;
}

const Value::Dict* Value::Dict::FindDict(std::string_view key) const {
  const Value* value = Find(key);
  return value ? value->GetIfDict() : nullptr;
}

Value::Dict* Value::Dict::FindDict(std::string_view key) {
  Value* value = Find(key);
  return value ? value->GetIfDict() : nullptr;
}

const Value::List* Value::Dict::FindList(std::string_view key) const {
  const Value* value = Find(key);
  return value ? value->GetIfList() : nullptr;
}

Value::List* Value::Dict::FindList(std::string_view key) {
  Value* value = Find(key);
  return value ? value->GetIfList() : nullptr;
}

// Inserts or replaces, and returns the stored value. One lower_bound search shows whether the key
// exists, so a std::string for the key is built only when a new entry is needed.
Value* Value::Dict::Set(std::string_view key, Value&& value) {
  auto it = storage_.lower_bound(key);
  // The end test has to come first, since the end iterator cannot be dereferenced.
  if (it != storage_.end() && it->first == key) {
    it->second = std::move(value);
    return &it->second;
  }
  return &storage_.try_emplace(std::string(key), std::move(value)).first->second;
}

Value* Value::Dict::Set(std::string_view key, bool value) { return Set(key, Value(value)); }
Value* Value::Dict::Set(std::string_view key, int value) { return Set(key, Value(value)); }
Value* Value::Dict::Set(std::string_view key, double value) { return Set(key, Value(value)); }
Value* Value::Dict::Set(std::string_view key, std::string_view value) {
  return Set(key, Value(value));
}
// Without this overload a string literal would pick the bool one, because pointer to bool is a
// built-in conversion and beats the user-defined one to string_view.
Value* Value::Dict::Set(std::string_view key, const char* value) { return Set(key, Value(value)); }
Value* Value::Dict::Set(std::string_view key, std::string&& value) {
  return Set(key, Value(std::move(value)));
}
Value* Value::Dict::Set(std::string_view key, Dict&& value) {
  return Set(key, Value(std::move(value)));
}
Value* Value::Dict::Set(std::string_view key, List&& value) {
  return Set(key, Value(std::move(value)));
}

bool Value::Dict::Remove(std::string_view key) { return storage_.erase(key) > 0; }

// Removes the entry and hands its value to the caller. nullopt means the key was missing; a stored
// null comes back as a Value of type NONE.
std::optional<Value> Value::Dict::Extract(std::string_view key) {
  auto it = storage_.find(key);
  if (it == storage_.end()) return std::nullopt;
  // Moved out before the erase, which destroys the entry.
  Value value = std::move(it->second);
  storage_.erase(it);
  return value;
}

// Each segment before a dot must name a dictionary; the last one may hold any type. For "a.b.c"
// the loop steps into "a", then "b", and the final Find() looks up "c". A key that itself contains
// a dot cannot be reached this way, and an empty segment is looked up as an empty key.
const Value* Value::Dict::FindByDottedPath(std::string_view path) const {
  const Dict* dict = this;
  // The prefix is removed after the body has used the segment, so path always starts at the next
  // key.
  for (size_t dot; (dot = path.find('.')) != std::string_view::npos; path.remove_prefix(dot + 1)) {
    dict = dict->FindDict(path.substr(0, dot));
    if (!dict) return nullptr;
  }
  return dict->Find(path);
}

Value* Value::Dict::FindByDottedPath(std::string_view path) {
  // as_const selects the const overload; without it this method would call itself forever. Casting
  // const away is allowed because this overload runs on a non-const dictionary.
  return const_cast<Value*>(std::as_const(*this).FindByDottedPath(path));
}

std::optional<bool> Value::Dict::FindBoolByDottedPath(std::string_view path) const {
  const Value* value = FindByDottedPath(path);
  return value ? value->GetIfBool() : std::nullopt;
}

std::optional<int> Value::Dict::FindIntByDottedPath(std::string_view path) const {
  const Value* value = FindByDottedPath(path);
  return value ? value->GetIfInt() : std::nullopt;
}

// Accepts a stored integer, as FindDouble() does.
std::optional<double> Value::Dict::FindDoubleByDottedPath(std::string_view path) const {
  const Value* value = FindByDottedPath(path);
  return value ? value->GetIfDouble() : std::nullopt;
}

const std::string* Value::Dict::FindStringByDottedPath(std::string_view path) const {
  const Value* value = FindByDottedPath(path);
  return value ? value->GetIfString() : nullptr;
}

const Value::Dict* Value::Dict::FindDictByDottedPath(std::string_view path) const {
  const Value* value = FindByDottedPath(path);
  return value ? value->GetIfDict() : nullptr;
}

const Value::List* Value::Dict::FindListByDottedPath(std::string_view path) const {
  const Value* value = FindByDottedPath(path);
  return value ? value->GetIfList() : nullptr;
}

// Creates missing dictionaries along the path and replaces whatever the last key held. Returns
// null if a segment on the way holds something other than a dictionary: with "a" set to 1, the
// path "a.b" fails and "a" stays 1.
Value* Value::Dict::SetByDottedPath(std::string_view path, Value&& value) {
  Dict* dict = this;
  for (size_t dot; (dot = path.find('.')) != std::string_view::npos; path.remove_prefix(dot + 1)) {
    std::string_view key = path.substr(0, dot);
    Value* next = dict->Find(key);
    // Once one segment is missing, all later ones are too, since the new dictionary is empty. A
    // failure can thus only happen before anything was created, and it leaves the tree and the
    // argument unchanged.
    if (!next) next = dict->Set(key, Dict());
    dict = next->GetIfDict();
    if (!dict) return nullptr;
  }
  return dict->Set(path, std::move(value));
}

std::string Value::Dict::DebugString() const { return PrettyJson(*this); }

// Entries are ordered by key, so the order in which they were set does not affect equality.
bool operator==(const Value::Dict& a, const Value::Dict& b) { return a.storage_ == b.storage_; }

// Value::List ---------------------------------------------------------------

Value::List::List() = default;
Value::List::List(List&&) noexcept = default;
Value::List& Value::List::operator=(List&&) noexcept = default;
Value::List::~List() = default;

Value::List Value::List::Clone() const {
  List copy;
  copy.storage_.reserve(storage_.size());
  for (const Value& value : storage_) copy.storage_.push_back(value.Clone());
  return copy;
}

bool Value::List::empty() const { return storage_.empty(); }
size_t Value::List::size() const { return storage_.size(); }
Value::List::iterator Value::List::begin() { return storage_.begin(); }
Value::List::const_iterator Value::List::begin() const { return storage_.begin(); }
Value::List::iterator Value::List::end() { return storage_.end(); }
Value::List::const_iterator Value::List::end() const { return storage_.end(); }
// On an empty list, index 0 fails the range CHECK in operator[].
Value& Value::List::front() { return (*this)[0]; }
const Value& Value::List::front() const { return (*this)[0]; }
// On an empty list size() - 1 wraps around to the largest size_t, which the CHECK in operator[]
// rejects as well.
Value& Value::List::back() { return (*this)[size() - 1]; }
const Value& Value::List::back() const { return (*this)[size() - 1]; }

Value& Value::List::operator[](size_t index) {
  // Stays in place for bad indexes at run time, where the storage's own operator[] would be
  // undefined behaviour.
  CHECK(index < storage_.size());
  return storage_[index];
}

const Value& Value::List::operator[](size_t index) const {
  CHECK(index < storage_.size());
  return storage_[index];
}

void Value::List::reserve(size_t capacity) { storage_.reserve(capacity); }
void Value::List::clear() { storage_.clear(); }

void Value::List::Append(Value&& value) { storage_.push_back(std::move(value)); }
void Value::List::Append(bool value) { storage_.emplace_back(value); }
void Value::List::Append(int value) { storage_.emplace_back(value); }
void Value::List::Append(double value) { storage_.emplace_back(value); }
void Value::List::Append(std::string_view value) { storage_.emplace_back(value); }
// Keeps string literals from converting to bool, as in Dict::Set().
void Value::List::Append(const char* value) { storage_.emplace_back(value); }
void Value::List::Append(std::string&& value) { storage_.emplace_back(std::move(value)); }
void Value::List::Append(Dict&& value) { storage_.emplace_back(std::move(value)); }
// Adds the list as one nested element; its items are not spliced in.
void Value::List::Append(List&& value) { storage_.emplace_back(std::move(value)); }

// Returns the position after the removed element, so a loop that erases should continue from the
// result. The end iterator must not be passed.
Value::List::iterator Value::List::erase(const_iterator position) {
  return storage_.erase(position);
}

std::string Value::List::DebugString() const { return PrettyJson(*this); }

bool operator==(const Value::List& a, const Value::List& b) { return a.storage_ == b.storage_; }

// Value ---------------------------------------------------------------------

Value::Value() = default;

// Makes the empty or zero value of the given type. The type of each assigned expression selects
// the variant alternative, so 0 and 0.0 are not interchangeable here.
Value::Value(Type type) {
  switch (type) {
    case Type::NONE:
      // A default-constructed value already holds nothing.
      break;
    case Type::BOOLEAN:
      data_ = false;
      break;
    case Type::INTEGER:
      data_ = 0;
      break;
    case Type::DOUBLE:
      data_ = 0.0;
      break;
    case Type::STRING:
      data_ = std::string();
      break;
    case Type::DICT:
      data_ = Dict();
      break;
    case Type::LIST:
      data_ = List();
      break;
  }
}

Value::Value(bool value) : data_(value) {}
Value::Value(int value) : data_(value) {}
Value::Value(double value) : data_(value) {}
Value::Value(std::string_view value) : data_(std::string(value)) {}
// The pointer must be non-null and NUL-terminated, as std::string requires.
Value::Value(const char* value) : data_(std::string(value)) {}
Value::Value(std::string&& value) : data_(std::move(value)) {}
Value::Value(Dict&& value) : data_(std::move(value)) {}
Value::Value(List&& value) : data_(std::move(value)) {}
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(Value&&) noexcept = default;
Value::~Value() = default;

// Containers are cloned recursively through their own Clone(); the remaining types are copied by
// plain assignment.
Value Value::Clone() const {
  switch (type()) {
    case Type::DICT:
      return Value(GetDict().Clone());
    case Type::LIST:
      return Value(GetList().Clone());
    default:
      break;
  }
  Value copy;
  std::visit(
      [&copy](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // std::visit compiles this lambda for every alternative, including the two containers that
        // cannot be copy-assigned. The constexpr test removes the assignment for them; at run time
        // they have already returned above.
        if constexpr (!std::is_same_v<T, Dict> && !std::is_same_v<T, List>) copy.data_ = v;
      },
      data_);
  return copy;
}

const char* Value::GetTypeName(Type type) {
  switch (type) {
    case Type::NONE:
      return "null";
    case Type::BOOLEAN:
      return "boolean";
    case Type::INTEGER:
      return "integer";
    case Type::DOUBLE:
      return "double";
    case Type::STRING:
      return "string";
    case Type::DICT:
      return "dictionary";
    case Type::LIST:
      return "list";
  }
  // Reached only if the argument matches none of the cases, for example after a cast from an
  // arbitrary integer.
  return "unknown";
}

std::optional<bool> Value::GetIfBool() const {
  const bool* value = std::get_if<bool>(&data_);
  // The explicit optional gives both branches of the conditional a common type.
  return value ? std::optional(*value) : std::nullopt;
}

// Does not convert: a stored 3.0 gives nullopt, unlike the int to double direction in
// GetIfDouble().
std::optional<int> Value::GetIfInt() const {
  const int* value = std::get_if<int>(&data_);
  return value ? std::optional(*value) : std::nullopt;
}

std::optional<double> Value::GetIfDouble() const {
  if (const double* value = std::get_if<double>(&data_)) return *value;
  if (const int* value = std::get_if<int>(&data_)) return *value;
  return std::nullopt;
}

// These pointer accessors refer to the value's own storage, so assigning a different value ends
// their use.
const std::string* Value::GetIfString() const { return std::get_if<std::string>(&data_); }
std::string* Value::GetIfString() { return std::get_if<std::string>(&data_); }
const Value::Dict* Value::GetIfDict() const { return std::get_if<Dict>(&data_); }
Value::Dict* Value::GetIfDict() { return std::get_if<Dict>(&data_); }
const Value::List* Value::GetIfList() const { return std::get_if<List>(&data_); }
Value::List* Value::GetIfList() { return std::get_if<List>(&data_); }

// For callers that already know the type; a mismatch fails the CHECK with a clear location before
// std::get could throw. The accessors below follow the same pattern.
bool Value::GetBool() const {
  CHECK(is_bool());
  return std::get<bool>(data_);
}

int Value::GetInt() const {
  CHECK(is_int());
  return std::get<int>(data_);
}

double Value::GetDouble() const {
  // Goes through GetIfDouble() so that integers pass here too; a test for the double type alone
  // would refuse them.
  std::optional<double> value = GetIfDouble();
  CHECK(value.has_value());
  return *value;
}

const std::string& Value::GetString() const {
  CHECK(is_string());
  return std::get<std::string>(data_);
}

std::string& Value::GetString() {
  CHECK(is_string());
  return std::get<std::string>(data_);
}

const Value::Dict& Value::GetDict() const {
  CHECK(is_dict());
  return std::get<Dict>(data_);
}

Value::Dict& Value::GetDict() {
  CHECK(is_dict());
  return std::get<Dict>(data_);
}

const Value::List& Value::GetList() const {
  CHECK(is_list());
  return std::get<List>(data_);
}

Value::List& Value::GetList() {
  CHECK(is_list());
  return std::get<List>(data_);
}

// Callable only on an rvalue, as in std::move(value).TakeDict(), which makes giving up the
// contents visible at the call. The value keeps its type afterwards, but its dictionary has been
// moved from.
Value::Dict Value::TakeDict() && { return std::move(GetDict()); }
Value::List Value::TakeList() && { return std::move(GetList()); }

std::string Value::DebugString() const {
  std::string json;
  JSONWriter::WriteWithOptions(*this, JSONWriter::OPTIONS_PRETTY_PRINT, &json);
  return json;
}

// Variants are equal only if they hold the same alternative, so Value(1) and Value(1.0) differ
// although GetDouble() reads 1.0 from both. A NaN is unequal to itself, so a tree that contains
// one does not equal its own clone.
bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

}  // namespace base
