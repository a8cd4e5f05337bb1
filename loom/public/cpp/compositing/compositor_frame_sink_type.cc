/*
 * Turns a frame sink type into text, with the stream operator going through ToString so that both
 * forms agree.
 */
#include "loom/public/cpp/compositing/compositor_frame_sink_type.h"

#include <cstdint>

namespace loom::wire {

std::string ToString(CompositorFrameSinkType type) {
  switch (type) {
    case CompositorFrameSinkType::kUnspecified:
      return "kUnspecified";
    case CompositorFrameSinkType::kVideo:
      return "kVideo";
    case CompositorFrameSinkType::kMediaStream:
      return "kMediaStream";
    case CompositorFrameSinkType::kLayerTree:
      return "kLayerTree";
  }
  // Reached only for values without a case above, since each case returns; the cast to int32_t
  // makes -1 print as "-1".
  return "Unknown CompositorFrameSinkType value: " + std::to_string(static_cast<int32_t>(type));
}

std::ostream& operator<<(std::ostream& stream, CompositorFrameSinkType type) {
  return stream << ToString(type);
}

}  // namespace loom::wire
