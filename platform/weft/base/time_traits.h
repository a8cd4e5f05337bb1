/*
 * Carries a time or a duration as one signed 64-bit integer, from which Read rebuilds the value.
 * Both readers accept every number, so range checks are left to the code using the result.
 */
#ifndef PLATFORM_WEFT_BASE_TIME_TRAITS_H_
#define PLATFORM_WEFT_BASE_TIME_TRAITS_H_

#include <cstdint>

#include "platform/base/time/time.h"
#include "platform/weft/base/time.weft-shared.h"

namespace weft {

template <>
struct StructTraits<weft_base::wire::TimeTicksDataView, base::TimeTicks> {
  static int64_t internal_value(base::TimeTicks input) { return input.ToInternalValue(); }
  static bool Read(weft_base::wire::TimeTicksDataView data, base::TimeTicks* output) {
    *output = base::TimeTicks::FromInternalValue(data.internal_value());
    return true;
  }
};

template <>
struct StructTraits<weft_base::wire::TimeDeltaDataView, base::TimeDelta> {
  // Written with InMicroseconds but read with FromInternalValue, so the round trip relies on the
  // internal value being in microseconds.
  static int64_t microseconds(base::TimeDelta input) { return input.InMicroseconds(); }
  static bool Read(weft_base::wire::TimeDeltaDataView data, base::TimeDelta* output) {
    *output = base::TimeDelta::FromInternalValue(data.microseconds());
    return true;
  }
};

}  // namespace weft

#endif  // PLATFORM_WEFT_BASE_TIME_TRAITS_H_
