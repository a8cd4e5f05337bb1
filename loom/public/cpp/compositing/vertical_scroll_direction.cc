/*
 * Turns a scroll direction into text; the stream operator goes through ToString(), so both give
 * the same result.
 */
#include "loom/public/cpp/compositing/vertical_scroll_direction.h"

#include <cstdint>

namespace loom::wire {

std::string ToString(VerticalScrollDirection direction) {
  switch (direction) {
    case VerticalScrollDirection::kNull:
      return "kNull";
    case VerticalScrollDirection::kDown:
      return "kDown";
    case VerticalScrollDirection::kUp:
      return "kUp";
  }
  // Reached only by values cast from outside the enum, as each named case returns.
  return "Unknown VerticalScrollDirection value: " +
         std::to_string(static_cast<int32_t>(direction));
}

std::ostream& operator<<(std::ostream& stream, VerticalScrollDirection direction) {
  return stream << ToString(direction);
}

}  // namespace loom::wire
