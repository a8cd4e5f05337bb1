#ifndef PLATFORM_WEFT_DESERIALIZATION_FAILURE_H_
#define PLATFORM_WEFT_DESERIALIZATION_FAILURE_H_

#include <string_view>

#include "platform/base/platform_export.h"

namespace loom {

// Struct readers put the reason for refusing data here just before they fail. The process-wide
// crash annotation "loom_deserialization" keeps the first 128 bytes of the last reason; nothing
// clears it. Readers of one process must not run this concurrently.
LOOM_PLATFORM_EXPORT void SetDeserializationFailureReason(std::string_view reason);

}  // namespace loom

#endif  // PLATFORM_WEFT_DESERIALIZATION_FAILURE_H_
