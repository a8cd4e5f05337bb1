/*
 * Converts context-loss reasons and URLs between their wire form and the native types. Writing a
 * reason cannot fail, whereas both reading directions return false to refuse a message.
 */
#ifndef LOOM_PRIVILEGED_WIRE_GPU_HOST_TRAITS_H_
#define LOOM_PRIVILEGED_WIRE_GPU_HOST_TRAITS_H_

#include <cstdint>
#include <string>

#include "loom/privileged/wire/gpu_host.weft-shared.h"
#include "platform/gpu/error.h"
#include "platform/url/gurl.h"

namespace weft {

// A reason outside 0 to 6 travels as UNKNOWN; a received value above 6 is refused.
template <>
struct EnumTraits<loom::wire::ContextLostReason, gpu::error::ContextLostReason> {
  static loom::wire::ContextLostReason ToWire(gpu::error::ContextLostReason input) {
    const auto value = static_cast<int32_t>(input);
    // Both bounds are tested on the signed value, so -1 and 7 each become UNKNOWN while 6 passes
    // through unchanged.
    return value >= 0 && value <= gpu::error::kContextLostReasonLast
               ? static_cast<loom::wire::ContextLostReason>(value)
               : loom::wire::ContextLostReason::UNKNOWN;
  }
  static bool FromWire(loom::wire::ContextLostReason input,
                       gpu::error::ContextLostReason* output) {
    const auto value = static_cast<int32_t>(input);
    // Refusal comes before the cast and leaves the output untouched.
    if (value < 0 || value > gpu::error::kContextLostReasonLast) return false;
    *output = static_cast<gpu::error::ContextLostReason>(value);
    return true;
  }
};

template <>
struct StructTraits<loom::wire::UrlDataView, GURL> {
  // Hands out a reference rather than a copy, so the GURL has to outlive the writing of the
  // message.
  static const std::string& url(const GURL& input) { return input.text(); }
  static bool Read(loom::wire::UrlDataView data, GURL* output) {
    std::string text;
    // If the string can't be read, the output keeps its earlier value.
    if (!data.ReadUrl(&text)) return false;
    *output = GURL(std::move(text));
    return true;
  }
};

}  // namespace weft

#endif  // LOOM_PRIVILEGED_WIRE_GPU_HOST_TRAITS_H_
