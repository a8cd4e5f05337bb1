#ifndef LOOM_PUBLIC_CPP_COMPOSITING_VERTICAL_SCROLL_DIRECTION_H_
#define LOOM_PUBLIC_CPP_COMPOSITING_VERTICAL_SCROLL_DIRECTION_H_

#include <ostream>
#include <string>

#include "loom/public/wire/frame_metadata.weft-shared.h"

namespace loom::wire {

// The direction's name, or "Unknown VerticalScrollDirection value: <n>" for a value outside
// the enum; logs and trace values show the same text.
std::string ToString(VerticalScrollDirection direction);
std::ostream& operator<<(std::ostream& stream, VerticalScrollDirection direction);

}  // namespace loom::wire

#endif  // LOOM_PUBLIC_CPP_COMPOSITING_VERTICAL_SCROLL_DIRECTION_H_
