#ifndef PLATFORM_FRAME_QUADS_QUAD_LIST_H_
#define PLATFORM_FRAME_QUADS_QUAD_LIST_H_

#include <cstddef>

#include "platform/base/platform_export.h"
#include "platform/cc/base/list_container.h"
#include "platform/frame/quads/draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"

namespace loom {

// Destroys a quad as the kind its material names.
struct LOOM_PLATFORM_EXPORT DrawQuadDestroyer {
  template <class Kind>
  static constexpr bool kCanDestroy = requires { Kind::kMaterial; };
  static void Destroy(DrawQuad* quad);
};

// The quads of a render pass, front-most first, each built in place in a slot large enough
// for any kind.
class LOOM_PLATFORM_EXPORT QuadList : public cc::ListContainer<DrawQuad, DrawQuadDestroyer> {
 public:
  QuadList();
  explicit QuadList(size_t default_size_to_reserve);

  // Appends a copy of `quad` (of any kind) that points at `state` and draws `resources`.
  DrawQuad* AppendCopyOf(const DrawQuad& quad, const SharedQuadState* state,
                         const DrawQuad::Resources& resources);

  // Inserts `count` copies of the quad at `at` right before it. Returns the iterator at the
  // original quad, which now follows its copies.
  Iterator InsertCopyBeforeDrawQuad(Iterator at, size_t count);
};

// The shared quad states of a render pass, in the order they were appended. They never move,
// so quads can point at them.
class SharedQuadStateList : public cc::ListContainer<SharedQuadState> {
 public:
  SharedQuadStateList();
  explicit SharedQuadStateList(size_t default_size_to_reserve);
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_QUAD_LIST_H_
