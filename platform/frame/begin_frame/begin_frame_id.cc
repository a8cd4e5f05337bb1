/*
 * Formats a frame id as text; the stream operator reuses ToString, so both give the same output.
 */
#include "platform/frame/begin_frame/begin_frame_id.h"

namespace loom {

std::string BeginFrameId::ToString() const {
  return "BeginFrameId(" + std::to_string(source_id) + ", " + std::to_string(sequence_number) + ")";
}

std::ostream& operator<<(std::ostream& out, const BeginFrameId& id) { return out << id.ToString(); }

}  // namespace loom
