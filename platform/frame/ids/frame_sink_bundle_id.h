#ifndef PLATFORM_FRAME_IDS_FRAME_SINK_BUNDLE_ID_H_
#define PLATFORM_FRAME_IDS_FRAME_SINK_BUNDLE_ID_H_

#include <compare>
#include <cstdint>
#include <ostream>

namespace loom {

// Names a bundle of frame sinks of one client; its members' frame-sink ids share the client
// id. (0, 0) is the invalid id.
class FrameSinkBundleId {
 public:
  constexpr FrameSinkBundleId() = default;
  constexpr FrameSinkBundleId(uint32_t client_id, uint32_t bundle_id)
      : client_id_(client_id), bundle_id_(bundle_id) {}

  constexpr bool is_valid() const { return client_id_ != 0 || bundle_id_ != 0; }
  constexpr uint32_t client_id() const { return client_id_; }
  constexpr uint32_t bundle_id() const { return bundle_id_; }

  // By client id, then bundle id, both unsigned.
  friend constexpr bool operator==(const FrameSinkBundleId&, const FrameSinkBundleId&) = default;
  friend constexpr auto operator<=>(const FrameSinkBundleId&, const FrameSinkBundleId&) = default;

 private:
  uint32_t client_id_ = 0;
  uint32_t bundle_id_ = 0;
};

inline std::ostream& operator<<(std::ostream& out, const FrameSinkBundleId& id) {
  return out << "FrameSinkBundleId(" << id.client_id() << ", " << id.bundle_id() << ")";
}

}  // namespace loom

#endif  // PLATFORM_FRAME_IDS_FRAME_SINK_BUNDLE_ID_H_
