#ifndef PLATFORM_FRAME_IDS_SUBTREE_CAPTURE_ID_H_
#define PLATFORM_FRAME_IDS_SUBTREE_CAPTURE_ID_H_

#include <compare>
#include <cstdint>
#include <ostream>

namespace loom {

// Names a layer subtree whose render pass can be captured on its own. The default (0) names
// no subtree, which capture requests read as the root render pass.
class SubtreeCaptureId {
 public:
  constexpr SubtreeCaptureId() = default;
  constexpr explicit SubtreeCaptureId(uint32_t subtree_id) : subtree_id_(subtree_id) {}

  constexpr bool is_valid() const { return subtree_id_ != 0; }
  constexpr uint32_t subtree_id() const { return subtree_id_; }

  friend constexpr bool operator==(SubtreeCaptureId, SubtreeCaptureId) = default;
  friend constexpr auto operator<=>(SubtreeCaptureId, SubtreeCaptureId) = default;

 private:
  uint32_t subtree_id_ = 0;
};

inline std::ostream& operator<<(std::ostream& out, SubtreeCaptureId id) {
  return out << "SubtreeCaptureId(" << id.subtree_id() << ")";
}

}  // namespace loom

#endif  // PLATFORM_FRAME_IDS_SUBTREE_CAPTURE_ID_H_
