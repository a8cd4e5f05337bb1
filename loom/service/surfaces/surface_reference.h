#ifndef LOOM_SERVICE_SURFACES_SURFACE_REFERENCE_H_
#define LOOM_SERVICE_SURFACES_SURFACE_REFERENCE_H_

#include <compare>
#include <ostream>
#include <string>
#include <vector>

#include "loom/service/service_export.h"
#include "platform/base/containers/flat_set.h"
#include "platform/frame/ids/surface_id.h"

namespace loom {

// The parent keeps the child alive while the parent itself is alive.
class LOOM_SERVICE_EXPORT SurfaceReference {
 public:
  SurfaceReference() = default;
  SurfaceReference(const SurfaceId& parent_id, const SurfaceId& child_id)
      : parent_id_(parent_id), child_id_(child_id) {}

  const SurfaceId& parent_id() const { return parent_id_; }
  const SurfaceId& child_id() const { return child_id_; }

  // "SurfaceReference(parent, child)".
  std::string ToString() const;

  friend bool operator==(const SurfaceReference&, const SurfaceReference&) = default;
  friend auto operator<=>(const SurfaceReference&, const SurfaceReference&) = default;

 private:
  SurfaceId parent_id_;
  SurfaceId child_id_;
};

std::ostream& operator<<(std::ostream& out, const SurfaceReference& reference);

// The references from `parent_id` to add and to remove when the children it references go
// from `old_children` to `new_children`; both outputs come in child id order.
void GetSurfaceReferenceDifference(const SurfaceId& parent_id,
                                   const base::flat_set<SurfaceId>& old_children,
                                   const base::flat_set<SurfaceId>& new_children,
                                   std::vector<SurfaceReference>* references_to_add,
                                   std::vector<SurfaceReference>* references_to_remove);

}  // namespace loom

#endif  // LOOM_SERVICE_SURFACES_SURFACE_REFERENCE_H_
