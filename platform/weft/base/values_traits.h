#ifndef PLATFORM_WEFT_BASE_VALUES_TRAITS_H_
#define PLATFORM_WEFT_BASE_VALUES_TRAITS_H_

#include <cstdint>
#include <string>

#include "platform/base/values.h"
#include "platform/weft/base/values.weft-shared.h"

// Values nest through their dictionaries and lists, and every level is two or three pointers
// deep on the wire, so the validator's nesting limit bounds how deep a received value is; every
// value takes at least its 16-byte slot, so the message bounds how many there are.
namespace weft {

// What the dictionary and list writers walk: the program's container itself.
struct ValueDictEntries {
  const base::Value::Dict& dict;
};
struct ValueListEntries {
  const base::Value::List& list;
};

template <>
struct StructTraits<weft_base::wire::DictionaryValueDataView, base::Value::Dict> {
  static ValueDictEntries storage(const base::Value::Dict& input) { return {input}; }
  // Keys may come in any order; of a repeated key the first value is kept.
  static bool Read(weft_base::wire::DictionaryValueDataView data, base::Value::Dict* output);
};

template <>
struct StructTraits<weft_base::wire::ListValueDataView, base::Value::List> {
  static ValueListEntries storage(const base::Value::List& input) { return {input}; }
  static bool Read(weft_base::wire::ListValueDataView data, base::Value::List* output);
};

template <>
struct UnionTraits<weft_base::wire::ValueDataView, base::Value> {
  using Tag = weft_base::wire::ValueDataView::Tag;

  static Tag GetTag(const base::Value& input);
  static uint8_t null_value(const base::Value&) { return 0; }
  static bool bool_value(const base::Value& input) { return input.GetBool(); }
  static int32_t int_value(const base::Value& input) { return input.GetInt(); }
  static double double_value(const base::Value& input) { return input.GetDouble(); }
  static const std::string& string_value(const base::Value& input) { return input.GetString(); }
  static const base::Value::Dict& dictionary_value(const base::Value& input) {
    return input.GetDict();
  }
  static const base::Value::List& list_value(const base::Value& input) { return input.GetList(); }
  static bool Read(weft_base::wire::ValueDataView data, base::Value* output);
};

namespace internal {

template <>
struct Serializer<MapDataView<StringDataView, weft_base::wire::ValueDataView>, ValueDictEntries> {
  using Data = WireTraits<MapDataView<StringDataView, weft_base::wire::ValueDataView>>::Data;
  static void Serialize(const ValueDictEntries& input, MessageFragment<Data>& fragment);
};

template <>
struct Serializer<ArrayDataView<weft_base::wire::ValueDataView>, ValueListEntries> {
  using Data = WireTraits<ArrayDataView<weft_base::wire::ValueDataView>>::Data;
  static void Serialize(const ValueListEntries& input, MessageFragment<Data>& fragment);
};

}  // namespace internal
}  // namespace weft

#endif  // PLATFORM_WEFT_BASE_VALUES_TRAITS_H_
