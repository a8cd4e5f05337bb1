/*
 * Works out which references a parent gains and loses when its children change, by one walk over
 * both sorted sets, and prints a reference as text.
 */
#include "loom/service/surfaces/surface_reference.h"

namespace loom {

std::string SurfaceReference::ToString() const {
  return "SurfaceReference(" + parent_id_.ToString() + ", " + child_id_.ToString() + ")";
}

std::ostream& operator<<(std::ostream& out, const SurfaceReference& reference) {
  return out << reference.ToString();
}

void GetSurfaceReferenceDifference(const SurfaceId& parent_id,
                                   const base::flat_set<SurfaceId>& old_children,
                                   const base::flat_set<SurfaceId>& new_children,
                                   std::vector<SurfaceReference>* references_to_add,
                                   std::vector<SurfaceReference>* references_to_remove) {
  auto old_it = old_children.begin();
  auto new_it = new_children.begin();
  while (old_it != old_children.end() || new_it != new_children.end()) {
    // An exhausted side is tested before it is dereferenced. From {2, 4} to {3, 4}, 2 is removed,
    // 3 is added and 4 advances both sides. Results are appended, so anything already in the
    // outputs stays.
    if (new_it == new_children.end() || (old_it != old_children.end() && *old_it < *new_it)) {
      references_to_remove->emplace_back(parent_id, *old_it++);
    } else if (old_it == old_children.end() || *new_it < *old_it) {
      references_to_add->emplace_back(parent_id, *new_it++);
    } else {
      ++old_it;
      ++new_it;
    }
  }
}

}  // namespace loom
