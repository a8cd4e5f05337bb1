/*
 * Reuses one static annotation, since the crash list keeps a pointer to it.
 */
#include "platform/weft/deserialization_failure.h"

#include "platform/weft/crash_annotation.h"

namespace loom {

void SetDeserializationFailureReason(std::string_view reason) {
  static weft::CrashAnnotation annotation("loom_deserialization");
  annotation.Set(reason);
}

}  // namespace loom
