#ifndef LOOM_PUBLIC_CPP_COMPOSITING_COMPOSITOR_FRAME_SINK_TYPE_H_
#define LOOM_PUBLIC_CPP_COMPOSITING_COMPOSITOR_FRAME_SINK_TYPE_H_

#include <ostream>
#include <string>

#include "loom/public/wire/compositor_frame_sink.weft-shared.h"

namespace loom::wire {

// The type's name, or "Unknown CompositorFrameSinkType value: <n>" for a value outside the
// enum; logs and trace values show the same text.
std::string ToString(CompositorFrameSinkType type);
std::ostream& operator<<(std::ostream& stream, CompositorFrameSinkType type);

}  // namespace loom::wire

#endif  // LOOM_PUBLIC_CPP_COMPOSITING_COMPOSITOR_FRAME_SINK_TYPE_H_
