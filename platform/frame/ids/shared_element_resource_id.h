#ifndef PLATFORM_FRAME_IDS_SHARED_ELEMENT_RESOURCE_ID_H_
#define PLATFORM_FRAME_IDS_SHARED_ELEMENT_RESOURCE_ID_H_

#include <compare>
#include <cstdint>
#include <ostream>

namespace loom {

// Links a shared element of a transition directive to the quad that stands for it. The
// default (0) is invalid.
class SharedElementResourceId {
 public:
  constexpr SharedElementResourceId() = default;
  constexpr explicit SharedElementResourceId(uint32_t id) : id_(id) {}

  constexpr bool is_valid() const { return id_ != 0; }
  constexpr uint32_t id() const { return id_; }

  friend constexpr bool operator==(SharedElementResourceId, SharedElementResourceId) = default;
  friend constexpr auto operator<=>(SharedElementResourceId, SharedElementResourceId) = default;

 private:
  uint32_t id_ = 0;
};

inline std::ostream& operator<<(std::ostream& out, SharedElementResourceId id) {
  return out << "SharedElementResourceId(" << id.id() << ")";
}

}  // namespace loom

#endif  // PLATFORM_FRAME_IDS_SHARED_ELEMENT_RESOURCE_ID_H_
