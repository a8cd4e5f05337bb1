/*
 * Converts trees of base::Value to and from their wire form. For writing, GetTag picks the union
 * field, and the two serializers at the end walk the program's own dictionary or list. For
 * reading, the union reader switches on the tag and calls the container readers, which call it
 * again for their elements, so the recursion follows the nesting of the value. An element that
 * fails to read makes the readers above it fail too.
 */
#include "platform/weft/base/values_traits.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/strings/string_util.h"
#include "platform/weft/validation_errors.h"

namespace weft {
namespace {

using weft_base::wire::ValueDataView;

// The result points into the message's own bytes, so no key is copied for sorting, but it must not
// outlive the message. The key at index must not be null, since its pointer is followed untested.
std::string_view KeyAt(const ArrayDataView<StringDataView>& keys, size_t index) {
  const internal::String_Data* key = keys.data()->at(index).Get();
  return {reinterpret_cast<const char*>(key->storage()), key->size()};
}

}  // namespace

bool StructTraits<weft_base::wire::DictionaryValueDataView, base::Value::Dict>::Read(
    weft_base::wire::DictionaryValueDataView data, base::Value::Dict* output) {
  // Entries from an earlier use must not mix with the new ones. When a value fails to read, output
  // may be left partly filled.
  output->clear();
  MapDataView<StringDataView, ValueDataView> storage;
  data.GetStorageDataView(&storage);
  if (storage.is_null()) return true;
  const ArrayDataView<StringDataView> keys = storage.keys();
  ArrayDataView<ValueDataView> values = storage.values();
  // Taken in key order, every entry lands at the end of the dictionary: reading stays
  // O(n log n) however the sender ordered them.
  std::vector<std::pair<std::string_view, size_t>> order;
  order.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::string_view key = KeyAt(keys, i);
    // Invalid UTF-8 in a key is recorded, and the loop then goes on with the key as received.
    if (!base::IsStringUTF8(key)) internal::RecordInvalidStringDeserialization();
    order.emplace_back(key, i);
  }
  // Stability keeps equal keys in message order, so the first one sent comes first. Keys b, a, b
  // with values 1, 2, 3 sort to positions 1, 0, 2, and the dictionary becomes a=2, b=1.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < order.size(); ++i) {
    // The value of a repeated key is skipped without being read, so it cannot make the read fail.
    if (i > 0 && order[i].first == order[i - 1].first) continue;
    base::Value value;
    // The second member is the entry's position in the message, which keeps each key with its own
    // value after sorting.
    if (!values.Read(order[i].second, &value)) return false;
    output->Set(order[i].first, std::move(value));
  }
  return true;
}

bool StructTraits<weft_base::wire::ListValueDataView, base::Value::List>::Read(
    weft_base::wire::ListValueDataView data, base::Value::List* output) {
  output->clear();
  ArrayDataView<ValueDataView> storage;
  data.GetStorageDataView(&storage);
  output->reserve(storage.size());
  for (size_t i = 0; i < storage.size(); ++i) {
    base::Value value;
    if (!storage.Read(i, &value)) return false;
    output->Append(std::move(value));
  }
  return true;
}

UnionTraits<ValueDataView, base::Value>::Tag UnionTraits<ValueDataView, base::Value>::GetTag(
    const base::Value& input) {
  switch (input.type()) {
    case base::Value::Type::NONE:
      return Tag::kNullValue;
    case base::Value::Type::BOOLEAN:
      return Tag::kBoolValue;
    case base::Value::Type::INTEGER:
      return Tag::kIntValue;
    case base::Value::Type::DOUBLE:
      return Tag::kDoubleValue;
    case base::Value::Type::STRING:
      return Tag::kStringValue;
    case base::Value::Type::DICT:
      return Tag::kDictionaryValue;
    case base::Value::Type::LIST:
      return Tag::kListValue;
  }
  // Reached only when type() is none of the enumerators above; such a value is written as null.
  return Tag::kNullValue;
}

bool UnionTraits<ValueDataView, base::Value>::Read(ValueDataView data, base::Value* output) {
  switch (data.tag()) {
    case Tag::kNullValue:
      *output = base::Value();
      return true;
    case Tag::kBoolValue:
      *output = base::Value(data.bool_value());
      return true;
    case Tag::kIntValue:
      *output = base::Value(static_cast<int>(data.int_value()));
      return true;
    case Tag::kDoubleValue:
      *output = base::Value(data.double_value());
      return true;
    case Tag::kStringValue: {
      // Reading into a local means output changes only on success. The dictionary and list cases
      // do the same, so a partly read container is dropped.
      std::string text;
      if (!data.ReadStringValue(&text)) return false;
      *output = base::Value(std::move(text));
      return true;
    }
    case Tag::kDictionaryValue: {
      base::Value::Dict dict;
      if (!data.ReadDictionaryValue(&dict)) return false;
      *output = base::Value(std::move(dict));
      return true;
    }
    case Tag::kListValue: {
      base::Value::List list;
      if (!data.ReadListValue(&list)) return false;
      *output = base::Value(std::move(list));
      return true;
    }
  }
  // A tag outside the cases above fails the read.
  return false;
}

namespace internal {

void Serializer<MapDataView<StringDataView, ValueDataView>, ValueDictEntries>::Serialize(
    const ValueDictEntries& input, MessageFragment<Data>& fragment) {
  fragment.Allocate();
  MessageFragment<Array_Data<Pointer<String_Data>>> keys(fragment.message());
  // Keys and values are two parallel arrays, matched by index. Both loops walk the same unchanged
  // dictionary, so entry i of one belongs to entry i of the other.
  keys.AllocateArrayData(input.dict.size());
  size_t i = 0;
  for (const auto& [key, value] : input.dict) SerializeElement<StringDataView>(key, keys, i++);
  fragment->keys.Set(keys.data());
  MessageFragment<Array_Data<weft_base::wire::internal::Value_Data>> values(fragment.message());
  values.AllocateArrayData(input.dict.size());
  i = 0;
  for (const auto& [key, value] : input.dict) SerializeElement<ValueDataView>(value, values, i++);
  fragment->values.Set(values.data());
}

void Serializer<ArrayDataView<ValueDataView>, ValueListEntries>::Serialize(
    const ValueListEntries& input, MessageFragment<Data>& fragment) {
  // Allocated even for size 0, so an empty list is sent as an array without elements and not as
  // null.
  fragment.AllocateArrayData(input.list.size());
  for (size_t i = 0; i < input.list.size(); ++i)
    SerializeElement<ValueDataView>(input.list[i], fragment, i);
}

}  // namespace internal
}  // namespace weft
