/*
 * Copies and traces the contents of a render pass. Properties and quads are copied by separate
 * methods, so a subclass can take the first without the second. Quads hold bare pointers to shared
 * quad states, so each copied quad has to be pointed at a state in the receiving pass, either its
 * last one or the copy of the quad's own.
 */
#include "platform/frame/quads/render_pass_internal.h"

#include "platform/base/check_op.h"
#include "platform/base/trace_event/traced_value.h"

namespace loom {

RenderPassInternal::RenderPassInternal() = default;

// The sizes only reserve room; both lists start empty.
RenderPassInternal::RenderPassInternal(size_t shared_quad_state_list_size, size_t quad_list_size)
    : quad_list(quad_list_size), shared_quad_state_list(shared_quad_state_list_size) {}

RenderPassInternal::~RenderPassInternal() = default;

// Each property is listed by hand, so a new one has to be added here or copies will keep their own
// value for it.
void RenderPassInternal::CopyPropertiesFrom(const RenderPassInternal& other) {
  output_rect = other.output_rect;
  damage_rect = other.damage_rect;
  transform_to_root_target = other.transform_to_root_target;
  filters = other.filters;
  backdrop_filters = other.backdrop_filters;
  backdrop_filter_bounds = other.backdrop_filter_bounds;
  has_transparent_background = other.has_transparent_background;
  cache_render_pass = other.cache_render_pass;
  has_damage_from_contributing_content = other.has_damage_from_contributing_content;
  generate_mipmap = other.generate_mipmap;
  has_per_quad_damage = other.has_per_quad_damage;
}

DrawQuad* RenderPassInternal::CopyFromAndAppendDrawQuadInternal(const DrawQuad* quad) {
  CHECK(!shared_quad_state_list.empty()) << "a copied quad needs a shared quad state";
  return quad_list.AppendCopyOf(*quad, shared_quad_state_list.back(), quad->resources);
}

void RenderPassInternal::CopyQuadsAndStatesFrom(const RenderPassInternal& source) {
  const SharedQuadStateList& source_states = source.shared_quad_state_list;
  // This pass may already have states, and the copies go after them. With two present, the
  // source's state 1 becomes state 3 here.
  const size_t first_copy = shared_quad_state_list.size();
  for (const SharedQuadState* state : source_states)
    shared_quad_state_list.AllocateAndCopyFrom(state);

  // Quads normally refer to the states in the order they were appended, so the search for
  // each quad's state starts where the previous one was found.
  size_t index = 0;
  for (const DrawQuad* quad : source.quad_list) {
    // States are compared by address, and `index` carries over between quads. For states A, B, C
    // and quads using A, A, C, B the search takes 0, 0, 2 and 2 steps, the last one wrapping from
    // C past A to B.
    for (size_t steps = 0; source_states.ElementAt(index) != quad->shared_quad_state; ++steps) {
      // After as many steps as there are states, each has been compared once, so the search would
      // otherwise go round forever.
      CHECK_LT(steps, source_states.size()) << "a quad points outside its render pass";
      index = (index + 1) % source_states.size();
    }
    quad_list.AppendCopyOf(*quad, shared_quad_state_list.ElementAt(first_copy + index),
                           quad->resources);
  }
}

void RenderPassInternal::AsValueInto(base::trace_event::TracedValue* value) const {
  value->SetString("output_rect", output_rect.ToString());
  value->SetString("damage_rect", damage_rect.ToString());
  value->SetString("transform_to_root_target", transform_to_root_target.ToString());
  // Left out of the trace when unset, which keeps "no bounds" apart from empty bounds.
  if (backdrop_filter_bounds)
    value->SetString("backdrop_filter_bounds", backdrop_filter_bounds->ToString());
  value->SetBoolean("has_transparent_background", has_transparent_background);
  value->SetBoolean("cache_render_pass", cache_render_pass);
  value->SetBoolean("has_damage_from_contributing_content", has_damage_from_contributing_content);
  value->SetBoolean("generate_mipmap", generate_mipmap);
  value->SetBoolean("has_per_quad_damage", has_per_quad_damage);
  value->SetInteger("copy_requests", static_cast<int64_t>(copy_requests.size()));

  value->BeginArray("shared_quad_state_list");
  for (const SharedQuadState* state : shared_quad_state_list) {
    // The state writes its fields into whichever dictionary is open, so each one needs its own
    // begin and end.
    value->BeginDictionary();
    state->AsValueInto(value);
    value->EndDictionary();
  }
  value->EndArray();

  value->BeginArray("quad_list");
  for (const DrawQuad* quad : quad_list) {
    value->BeginDictionary();
    quad->AsValueInto(value);
    value->EndDictionary();
  }
  value->EndArray();
}

}  // namespace loom
