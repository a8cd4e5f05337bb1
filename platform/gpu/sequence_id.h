#ifndef PLATFORM_GPU_SEQUENCE_ID_H_
#define PLATFORM_GPU_SEQUENCE_ID_H_

#include <cstdint>

#include "platform/base/types/id_type.h"

namespace gpu {

// Names one sequence of the GPU scheduler.
class SequenceIdTypeMarker;
using SequenceId = base::IdType<SequenceIdTypeMarker, uint32_t, 0>;

}  // namespace gpu

#endif  // PLATFORM_GPU_SEQUENCE_ID_H_
