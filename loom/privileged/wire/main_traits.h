#ifndef LOOM_PRIVILEGED_WIRE_MAIN_TRAITS_H_
#define LOOM_PRIVILEGED_WIRE_MAIN_TRAITS_H_

#include <cstdint>

#include "loom/privileged/wire/main.weft-shared.h"

namespace weft {

// The mode travels as itself when it lies in 1 to 4 and as 0 otherwise; a received value above 4
// is refused.
template <>
struct EnumTraits<loom::wire::LoomMainMode, int32_t> {
  static loom::wire::LoomMainMode ToWire(int32_t input) {
    return input >= 1 && input <= 4 ? static_cast<loom::wire::LoomMainMode>(input)
                                    : loom::wire::LoomMainMode::kMode0;
  }
  static bool FromWire(loom::wire::LoomMainMode input, int32_t* output) {
    const int32_t value = static_cast<int32_t>(input);
    if (value < 0 || value > 4) return false;
    *output = value;
    return true;
  }
};

}  // namespace weft

#endif  // LOOM_PRIVILEGED_WIRE_MAIN_TRAITS_H_
