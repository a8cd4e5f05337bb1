#ifndef PLATFORM_WEFT_TEST_EVEN_NUMBER_TRAITS_H_
#define PLATFORM_WEFT_TEST_EVEN_NUMBER_TRAITS_H_

#include <cstdint>

#include "platform/weft/deserialization_failure.h"
#include "platform/weft/test/toy.weft-shared.h"

namespace toy {

// A program type with a reader that refuses data: odd values.
struct EvenNumber {
  int32_t value = 0;
};

}  // namespace toy

namespace weft {

template <>
struct StructTraits<toy::wire::EvenDataView, toy::EvenNumber> {
  static int32_t value(const toy::EvenNumber& input) { return input.value; }
  static bool Read(toy::wire::EvenDataView data, toy::EvenNumber* output) {
    if (data.value() % 2 != 0) {
      loom::SetDeserializationFailureReason("EvenNumber is odd");
      return false;
    }
    output->value = data.value();
    return true;
  }
};

}  // namespace weft

#endif  // PLATFORM_WEFT_TEST_EVEN_NUMBER_TRAITS_H_
