/*
 * Hashing and text form of the frame sink id, both built from its two 32-bit numbers.
 */
#include "platform/frame/ids/frame_sink_id.h"

#include "platform/base/strings/stringprintf.h"

namespace loom {

size_t FrameSinkId::hash() const {
  // Widened before the shift, since shifting a 32-bit value by 32 is undefined; (1, 2) packs to
  // 0x100000002.
  return std::hash<uint64_t>()((static_cast<uint64_t>(client_id_) << 32) | sink_id_);
}

std::string FrameSinkId::ToString() const {
  return base::StringPrintf("FrameSinkId(%u, %u)", client_id_, sink_id_);
}

std::ostream& operator<<(std::ostream& out, const FrameSinkId& id) { return out << id.ToString(); }

}  // namespace loom
