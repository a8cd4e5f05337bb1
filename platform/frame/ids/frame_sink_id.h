#ifndef PLATFORM_FRAME_IDS_FRAME_SINK_ID_H_
#define PLATFORM_FRAME_IDS_FRAME_SINK_ID_H_

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "platform/base/platform_export.h"

namespace loom {

// Names a frame sink: the client that owns it and the sink within that client. (0, 0) is the
// invalid id; any other pair is valid.
class LOOM_PLATFORM_EXPORT FrameSinkId {
 public:
  constexpr FrameSinkId() = default;
  constexpr FrameSinkId(uint32_t client_id, uint32_t sink_id)
      : client_id_(client_id), sink_id_(sink_id) {}

  constexpr bool is_valid() const { return client_id_ != 0 || sink_id_ != 0; }
  constexpr uint32_t client_id() const { return client_id_; }
  constexpr uint32_t sink_id() const { return sink_id_; }

  size_t hash() const;
  // "FrameSinkId(client, sink)".
  std::string ToString() const;

  // By client id, then sink id, both unsigned.
  friend constexpr bool operator==(const FrameSinkId&, const FrameSinkId&) = default;
  friend constexpr auto operator<=>(const FrameSinkId&, const FrameSinkId&) = default;

 private:
  uint32_t client_id_ = 0;
  uint32_t sink_id_ = 0;
};

std::ostream& operator<<(std::ostream& out, const FrameSinkId& id);

struct FrameSinkIdHash {
  size_t operator()(const FrameSinkId& id) const { return id.hash(); }
};

}  // namespace loom

template <>
struct std::hash<loom::FrameSinkId> : loom::FrameSinkIdHash {};

#endif  // PLATFORM_FRAME_IDS_FRAME_SINK_ID_H_
