/*
 * Maps draw quads and shared quad states to and from their wire structs, with getters for writing
 * and Read functions for reading. Writing starts at a QuadWithState, which yields the common
 * fields, perhaps a shared state, and the quad itself; GetTag then turns the quad's material into
 * a union member, and that member's traits downcast the quad to reach its fields. Reading goes
 * through ReadQuadList for a whole list or through the Read functions for one existing quad. The
 * kind traits are all declared on plain DrawQuad, so it is the tag that makes a downcast valid.
 * Getters and readers must agree on the resource slots.
 */
#ifndef LOOM_PUBLIC_CPP_COMPOSITING_DRAW_QUAD_TRAITS_H_
#define LOOM_PUBLIC_CPP_COMPOSITING_DRAW_QUAD_TRAITS_H_

#include <array>
#include <cstdint>
#include <optional>

#include "loom/public/cpp/compositing/identifier_traits.h"
#include "loom/public/cpp/compositing/resource_traits.h"
#include "loom/public/wire/render_pass.weft-shared.h"
#include "platform/frame/ids/compositor_render_pass_id.h"
#include "platform/frame/quads/draw_quad_kinds.h"
#include "platform/frame/quads/quad_list.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/gfx/overlay_priority_hint.h"
#include "platform/gfx/video_types.h"
#include "platform/gfx/wire/color_space_traits.h"
#include "platform/gfx/wire/geometry_traits.h"
#include "platform/weft/base/unguessable_token_traits.h"
#include "platform/weft/fixed_array_serialization.h"

namespace loom {

// A declaration is enough because the pass is only taken by reference here.
class CompositorRenderPass;

// A quad as the quad-list writer hands it over: with the shared quad state it carries, or
// none when an earlier quad of its run carries it.
struct QuadWithState {
  // Neither member owns anything, so the quad and the state must outlive the writing of this pair.
  const DrawQuad& quad;
  // Two quads sharing S are written as {A, &S} and {B, nullptr}. The first pair of a list needs a
  // state, because ReadQuadList has nothing earlier to fall back on.
  const SharedQuadState* sqs;
};

// Reads `quads`, which must have been validated, into `pass`: each quad is built in place at
// the end of its quad list, of the kind its union's tag names, and points at the shared quad
// state carried by itself or by the nearest earlier quad that carried one. Refuses a tag
// without a kind ("AllocateAndConstruct quad failed"), a first quad without a shared quad state
// ("No shared quad state") and whatever the traits below refuse; what was read stays.
[[nodiscard]] bool ReadQuadList(const weft::ArrayDataView<wire::DrawQuadDataView>& quads,
                                CompositorRenderPass& pass);

}  // namespace loom

namespace weft {

// 0 is refused by the readers of passes and pass quads, not here.
template <>
struct StructTraits<loom::wire::CompositorRenderPassIdDataView, loom::CompositorRenderPassId> {
  // The raw number is sent unchanged, so an id of 12 is rebuilt as 12 by Read.
  static uint64_t value(loom::CompositorRenderPassId id) { return id.GetUnsafeValue(); }
  static bool Read(loom::wire::CompositorRenderPassIdDataView data,
                   loom::CompositorRenderPassId* output) {
    *output = loom::CompositorRenderPassId::FromUnsafeValue(data.value());
    return true;
  }
};

template <>
struct EnumTraits<loom::wire::ProtectedVideoState, gfx::ProtectedVideoType> {
  // 1 and 2 travel as themselves, anything else as 0.
  static loom::wire::ProtectedVideoState ToWire(gfx::ProtectedVideoType input);
  // Reading is stricter than writing: a stray value is sent as 0, but a received 3 returns false
  // and leaves output unwritten.
  static bool FromWire(loom::wire::ProtectedVideoState input, gfx::ProtectedVideoType* output);
};

template <>
struct EnumTraits<loom::wire::OverlayPriority, gfx::OverlayPriorityHint> {
  // 1 and 2 travel as themselves, anything else as 0.
  static loom::wire::OverlayPriority ToWire(gfx::OverlayPriorityHint input);
  // Returns false for a number above 2, which makes the texture quad holding it fail too.
  static bool FromWire(loom::wire::OverlayPriority input, gfx::OverlayPriorityHint* output);
};

// A blend mode past the last SkBlendMode is refused.
template <>
struct StructTraits<loom::wire::SharedQuadStateDataView, loom::SharedQuadState> {
  using State = loom::SharedQuadState;
  // The getters for the larger fields return references into the state, so it must stay alive and
  // unchanged until it has been written.
  static const gfx::Transform& quad_to_target_transform(const State& s) {
    return s.quad_to_target_transform;
  }
  static const gfx::Rect& quad_layer_rect(const State& s) { return s.quad_layer_rect; }
  static const gfx::Rect& visible_quad_layer_rect(const State& s) {
    return s.visible_quad_layer_rect;
  }
  static const gfx::MaskFilterInfo& mask_filter_info(const State& s) {
    return s.mask_filter_info;
  }
  // The optional is passed whole, which keeps "no clip" distinct from a clip rect that is empty.
  static const std::optional<gfx::Rect>& clip_rect(const State& s) { return s.clip_rect; }
  static bool are_contents_opaque(const State& s) { return s.are_contents_opaque; }
  static float opacity(const State& s) { return s.opacity; }
  // Sent as the enum's number, so both ends must number SkBlendMode alike. The reader only checks
  // the upper bound and cannot notice a shifted numbering.
  static uint32_t blend_mode(const State& s) { return static_cast<uint32_t>(s.blend_mode); }
  static int32_t sorting_context_id(const State& s) { return s.sorting_context_id; }
  static bool is_fast_rounded_corner(const State& s) { return s.is_fast_rounded_corner; }
  static float de_jelly_delta_y(const State& s) { return s.de_jelly_delta_y; }
  // Fills the fields the getters above supply, so a new field needs both a getter and a line in
  // Read. On false the state may be half filled.
  static bool Read(loom::wire::SharedQuadStateDataView data, State* output);
};

// Writing only. The common fields; the kind's state goes into the union.
template <>
struct StructTraits<loom::wire::DrawQuadDataView, loom::QuadWithState> {
  static const gfx::Rect& rect(const loom::QuadWithState& q) { return q.quad.rect; }
  static const gfx::Rect& visible_rect(const loom::QuadWithState& q) {
    return q.quad.visible_rect;
  }
  static bool needs_blending(const loom::QuadWithState& q) { return q.quad.needs_blending; }
  // Null when an earlier quad carries the state. The Serializer at the end of the file then writes
  // nothing, and ReadQuadList finds a null view and keeps the state it already has.
  static const loom::SharedQuadState* sqs(const loom::QuadWithState& q) { return q.sqs; }
  // Passes the quad on as its base type; the union traits find out the kind from its material.
  static const loom::DrawQuad& draw_quad_state(const loom::QuadWithState& q) { return q.quad; }
};

// Reading only, into a quad AllocateAndConstruct made for the union's tag. A visible rect
// outside the rect is refused ("Rect does not contain visible rect").
template <>
struct StructTraits<loom::wire::DrawQuadDataView, loom::DrawQuad> {
  // The sqs field is not read here, so shared_quad_state is left for the caller to set.
  // ReadQuadList does not use this function; it reads the shared state and links it itself.
  static bool Read(loom::wire::DrawQuadDataView data, loom::DrawQuad* output);
};

// The tag follows the quad's material; each member is the quad itself, written by its kind's
// state traits.
template <>
struct UnionTraits<loom::wire::DrawQuadStateDataView, loom::DrawQuad> {
  using Tag = loom::wire::DrawQuadStateDataView::Tag;
  // Stops the process for a material that has no tag, so such quads must be kept out before
  // writing begins.
  static Tag GetTag(const loom::DrawQuad& quad);
  // This getter and its siblings do no cast and no check. Picking the right one is entirely up to
  // GetTag, and the cast follows in the member's traits.
  static const loom::DrawQuad& debug_border_quad_state(const loom::DrawQuad& q) { return q; }
  static const loom::DrawQuad& render_pass_quad_state(const loom::DrawQuad& q) { return q; }
  static const loom::DrawQuad& solid_color_quad_state(const loom::DrawQuad& q) { return q; }
  static const loom::DrawQuad& stream_video_quad_state(const loom::DrawQuad& q) { return q; }
  static const loom::DrawQuad& surface_quad_state(const loom::DrawQuad& q) { return q; }
  static const loom::DrawQuad& texture_quad_state(const loom::DrawQuad& q) { return q; }
  static const loom::DrawQuad& tile_quad_state(const loom::DrawQuad& q) { return q; }
  static const loom::DrawQuad& yuv_video_quad_state(const loom::DrawQuad& q) { return q; }
  static const loom::DrawQuad& video_hole_quad_state(const loom::DrawQuad& q) { return q; }
  static const loom::DrawQuad& shared_element_quad_state(const loom::DrawQuad& q) { return q; }
  // The output must have been constructed as the kind that the tag names. An unknown tag returns
  // false.
  static bool Read(loom::wire::DrawQuadStateDataView data, loom::DrawQuad* output);
};

template <>
struct StructTraits<loom::wire::DebugBorderQuadStateDataView, loom::DrawQuad> {
  // The downcast is unchecked and valid only for a quad whose material led GetTag to this member.
  // Calling a getter here on another kind is undefined behaviour; the same goes for the casts in
  // the traits below.
  static const loom::DebugBorderDrawQuad& Kind(const loom::DrawQuad& q) {
    return static_cast<const loom::DebugBorderDrawQuad&>(q);
  }
  static uint32_t color(const loom::DrawQuad& q) { return Kind(q).color; }
  static int32_t width(const loom::DrawQuad& q) { return Kind(q).width; }
  // Has nothing to refuse, so it returns true for any color and width.
  static bool Read(loom::wire::DebugBorderQuadStateDataView data, loom::DrawQuad* output);
};

// A mask id of 0 means no mask resource; a pass id of 0 is refused ("Draw quad invalid render
// pass ID").
template <>
struct StructTraits<loom::wire::RenderPassQuadStateDataView, loom::DrawQuad> {
  // Only for the compositor kind: a quad with the aggregated render pass material gets no tag and
  // so never arrives here.
  static const loom::CompositorRenderPassDrawQuad& Kind(const loom::DrawQuad& q) {
    return static_cast<const loom::CompositorRenderPassDrawQuad&>(q);
  }
  static loom::CompositorRenderPassId render_pass_id(const loom::DrawQuad& q) {
    return Kind(q).render_pass_id;
  }
  // Read from slot 0 without looking at resources.count, which is not sent. A quad without a mask
  // must therefore hold 0 there: a leftover 7 with a count of 0 would be read back as a mask with
  // a count of 1.
  static loom::ResourceId mask_resource_id(const loom::DrawQuad& q) {
    return q.resources.ids[0];
  }
  static const gfx::RectF& mask_uv_rect(const loom::DrawQuad& q) { return Kind(q).mask_uv_rect; }
  static const gfx::Size& mask_texture_size(const loom::DrawQuad& q) {
    return Kind(q).mask_texture_size;
  }
  static const gfx::Vector2dF& filters_scale(const loom::DrawQuad& q) {
    return Kind(q).filters_scale;
  }
  static const gfx::PointF& filters_origin(const loom::DrawQuad& q) {
    return Kind(q).filters_origin;
  }
  static const gfx::RectF& tex_coord_rect(const loom::DrawQuad& q) {
    return Kind(q).tex_coord_rect;
  }
  static bool force_anti_aliasing_off(const loom::DrawQuad& q) {
    return Kind(q).force_anti_aliasing_off;
  }
  static float backdrop_filter_quality(const loom::DrawQuad& q) {
    return Kind(q).backdrop_filter_quality;
  }
  static bool intersects_damage_under(const loom::DrawQuad& q) {
    return Kind(q).intersects_damage_under;
  }
  // Restores the mask slot and the resource count before it tests the pass id, so a quad refused
  // for a zero id has these set but not the fields read after them.
  static bool Read(loom::wire::RenderPassQuadStateDataView data, loom::DrawQuad* output);
};

template <>
struct StructTraits<loom::wire::SolidColorQuadStateDataView, loom::DrawQuad> {
  static const loom::SolidColorDrawQuad& Kind(const loom::DrawQuad& q) {
    return static_cast<const loom::SolidColorDrawQuad&>(q);
  }
  static uint32_t color(const loom::DrawQuad& q) { return Kind(q).color; }
  static bool force_anti_aliasing_off(const loom::DrawQuad& q) {
    return Kind(q).force_anti_aliasing_off;
  }
  static bool Read(loom::wire::SolidColorQuadStateDataView data, loom::DrawQuad* output);
};

template <>
struct StructTraits<loom::wire::StreamVideoQuadStateDataView, loom::DrawQuad> {
  static const loom::StreamVideoDrawQuad& Kind(const loom::DrawQuad& q) {
    return static_cast<const loom::StreamVideoDrawQuad&>(q);
  }
  // The single resource sits in slot 0. Its count is not written, as the reader sets it to 1 for
  // this kind.
  static loom::ResourceId resource_id(const loom::DrawQuad& q) { return q.resources.ids[0]; }
  static const gfx::Size& resource_size_in_pixels(const loom::DrawQuad& q) {
    return Kind(q).resource_size_in_pixels;
  }
  static const gfx::PointF& uv_top_left(const loom::DrawQuad& q) { return Kind(q).uv_top_left; }
  static const gfx::PointF& uv_bottom_right(const loom::DrawQuad& q) {
    return Kind(q).uv_bottom_right;
  }
  static bool Read(loom::wire::StreamVideoQuadStateDataView data, loom::DrawQuad* output);
};

template <>
struct StructTraits<loom::wire::SurfaceQuadStateDataView, loom::DrawQuad> {
  static const loom::SurfaceDrawQuad& Kind(const loom::DrawQuad& q) {
    return static_cast<const loom::SurfaceDrawQuad&>(q);
  }
  // The one field of this kind whose reading can fail; the color and the flags are plain values.
  static const loom::SurfaceRange& surface_range(const loom::DrawQuad& q) {
    return Kind(q).surface_range;
  }
  static uint32_t default_background_color(const loom::DrawQuad& q) {
    return Kind(q).default_background_color;
  }
  static bool stretch_content_to_fill_bounds(const loom::DrawQuad& q) {
    return Kind(q).stretch_content_to_fill_bounds;
  }
  static bool is_reflection(const loom::DrawQuad& q) { return Kind(q).is_reflection; }
  static bool allow_merge(const loom::DrawQuad& q) { return Kind(q).allow_merge; }
  // Stores the plain fields first and the range last, so a refused range leaves a quad with its
  // color and flags already replaced.
  static bool Read(loom::wire::SurfaceQuadStateDataView data, loom::DrawQuad* output);
};

template <>
struct StructTraits<loom::wire::TextureQuadStateDataView, loom::DrawQuad> {
  static const loom::TextureDrawQuad& Kind(const loom::DrawQuad& q) {
    return static_cast<const loom::TextureDrawQuad&>(q);
  }
  // Slot 0 again, with the count restored as 1 by the reader and not carried over from the sender.
  static loom::ResourceId resource_id(const loom::DrawQuad& q) { return q.resources.ids[0]; }
  static const gfx::Size& resource_size_in_pixels(const loom::DrawQuad& q) {
    return Kind(q).resource_size_in_pixels;
  }
  static bool premultiplied_alpha(const loom::DrawQuad& q) { return Kind(q).premultiplied_alpha; }
  static const gfx::PointF& uv_top_left(const loom::DrawQuad& q) { return Kind(q).uv_top_left; }
  static const gfx::PointF& uv_bottom_right(const loom::DrawQuad& q) {
    return Kind(q).uv_bottom_right;
  }
  static uint32_t background_color(const loom::DrawQuad& q) { return Kind(q).background_color; }
  // Returned by value because the quad holds a plain float array and the wire wants a std::array.
  // The array is built here, so a reference to it would dangle once the getter returned.
  static std::array<float, 4> vertex_opacity(const loom::DrawQuad& q) {
    const float* o = Kind(q).vertex_opacity;
    return {o[0], o[1], o[2], o[3]};
  }
  static bool y_flipped(const loom::DrawQuad& q) { return Kind(q).y_flipped; }
  static bool nearest_neighbor(const loom::DrawQuad& q) { return Kind(q).nearest_neighbor; }
  static bool secure_output_only(const loom::DrawQuad& q) { return Kind(q).secure_output_only; }
  static bool is_video_frame(const loom::DrawQuad& q) { return Kind(q).is_video_frame; }
  // Goes through the EnumTraits above, so a value outside the known ones is sent as clear and the
  // quad is still written.
  static gfx::ProtectedVideoType protected_video_type(const loom::DrawQuad& q) {
    return Kind(q).protected_video_type;
  }
  // An optional, so a quad with no damage rect stays distinct from one whose damage rect is empty.
  static const std::optional<gfx::Rect>& damage_rect(const loom::DrawQuad& q) {
    return Kind(q).damage_rect;
  }
  static gfx::OverlayPriorityHint overlay_priority_hint(const loom::DrawQuad& q) {
    return Kind(q).overlay_priority_hint;
  }
  // The resource count is set once the id and the size have been read, while later fields can
  // still fail, so a refused quad may already count one resource.
  static bool Read(loom::wire::TextureQuadStateDataView data, loom::DrawQuad* output);
};

template <>
struct StructTraits<loom::wire::TileQuadStateDataView, loom::DrawQuad> {
  static const loom::TileDrawQuad& Kind(const loom::DrawQuad& q) {
    return static_cast<const loom::TileDrawQuad&>(q);
  }
  static const gfx::RectF& tex_coord_rect(const loom::DrawQuad& q) {
    return Kind(q).tex_coord_rect;
  }
  static const gfx::Size& texture_size(const loom::DrawQuad& q) { return Kind(q).texture_size; }
  static bool is_premultiplied(const loom::DrawQuad& q) { return Kind(q).is_premultiplied; }
  // Slot 0 holds the tile's only resource, and ReadState puts the id back in the same slot.
  static loom::ResourceId resource_id(const loom::DrawQuad& q) { return q.resources.ids[0]; }
  static bool nearest_neighbor(const loom::DrawQuad& q) { return Kind(q).nearest_neighbor; }
  static bool force_anti_aliasing_off(const loom::DrawQuad& q) {
    return Kind(q).force_anti_aliasing_off;
  }
  // Performs the reads that can fail before storing anything else, so the flags and the count
  // change only for a tile that is accepted.
  static bool Read(loom::wire::TileQuadStateDataView data, loom::DrawQuad* output);
};

// Bits per channel must be 8 to 24 ("Bits per channel too small" / "too big").
template <>
struct StructTraits<loom::wire::YUVVideoQuadStateDataView, loom::DrawQuad> {
  static const loom::YUVVideoDrawQuad& Kind(const loom::DrawQuad& q) {
    return static_cast<const loom::YUVVideoDrawQuad&>(q);
  }
  static const gfx::RectF& ya_tex_coord_rect(const loom::DrawQuad& q) {
    return Kind(q).ya_tex_coord_rect;
  }
  static const gfx::RectF& uv_tex_coord_rect(const loom::DrawQuad& q) {
    return Kind(q).uv_tex_coord_rect;
  }
  static const gfx::Size& ya_tex_size(const loom::DrawQuad& q) { return Kind(q).ya_tex_size; }
  static const gfx::Size& uv_tex_size(const loom::DrawQuad& q) { return Kind(q).uv_tex_size; }
  // The four plane getters read slots 0 to 3 in the order Y, U, V, A, the same order ReadState
  // fills. Changing one side alone would swap planes without any error.
  static loom::ResourceId y_plane_resource_id(const loom::DrawQuad& q) {
    return q.resources.ids[0];
  }
  static loom::ResourceId u_plane_resource_id(const loom::DrawQuad& q) {
    return q.resources.ids[1];
  }
  static loom::ResourceId v_plane_resource_id(const loom::DrawQuad& q) {
    return q.resources.ids[2];
  }
  // Slot 3 even when the quad has three resources.
  static loom::ResourceId a_plane_resource_id(const loom::DrawQuad& q) {
    // With three planes this slot must hold 0, because the reader derives the count from it: a
    // leftover id would be read back as a fourth plane.
    return q.resources.ids[3];
  }
  static float resource_offset(const loom::DrawQuad& q) { return Kind(q).resource_offset; }
  static float resource_multiplier(const loom::DrawQuad& q) { return Kind(q).resource_multiplier; }
  // Sent as it is; the range is enforced only on reading. A quad built with 7 bits is written
  // without complaint and then refused by the receiver.
  static uint32_t bits_per_channel(const loom::DrawQuad& q) { return Kind(q).bits_per_channel; }
  static const gfx::ColorSpace& video_color_space(const loom::DrawQuad& q) {
    return Kind(q).video_color_space;
  }
  static gfx::ProtectedVideoType protected_video_type(const loom::DrawQuad& q) {
    return Kind(q).protected_video_type;
  }
  static const gfx::HDRMetadata& hdr_metadata(const loom::DrawQuad& q) {
    return Kind(q).hdr_metadata;
  }
  // Read last on the other side, after the bit range has been accepted.
  static const std::optional<gfx::Rect>& damage_rect(const loom::DrawQuad& q) {
    return Kind(q).damage_rect;
  }
  static bool Read(loom::wire::YUVVideoQuadStateDataView data, loom::DrawQuad* output);
};

template <>
struct StructTraits<loom::wire::VideoHoleQuadStateDataView, loom::DrawQuad> {
  // The kind has this one field, so the cast is written out here and there is no Kind helper. It
  // depends on the tag in the same way.
  static const base::UnguessableToken& overlay_plane_id(const loom::DrawQuad& q) {
    return static_cast<const loom::VideoHoleDrawQuad&>(q).overlay_plane_id;
  }
  // Succeeds exactly when the token does, as nothing else is read for this kind.
  static bool Read(loom::wire::VideoHoleQuadStateDataView data, loom::DrawQuad* output);
};

template <>
struct StructTraits<loom::wire::SharedElementQuadStateDataView, loom::DrawQuad> {
  // Comes from the kind's own field and has its own id type; the slots in resources are not used
  // for this kind, so they are not sent.
  static loom::SharedElementResourceId resource_id(const loom::DrawQuad& q) {
    return static_cast<const loom::SharedElementDrawQuad&>(q).resource_id;
  }
  static bool Read(loom::wire::SharedElementQuadStateDataView data, loom::DrawQuad* output);
};

}  // namespace weft

namespace weft::internal {

// The shared quad state a quad carries, or a null pointer.
template <>
struct Serializer<loom::wire::SharedQuadStateDataView, const loom::SharedQuadState*> {
  using Data = WireTraits<loom::wire::SharedQuadStateDataView>::Data;
  // Chosen for the exact type that the sqs getter returns, a pointer to const. StructTraits needs
  // an object to read from, so the pointer has to be tested before it is followed.
  static void Serialize(const loom::SharedQuadState* input, MessageFragment<Data>& fragment) {
    // For null the fragment is left untouched, so the field stays null and ReadQuadList reuses the
    // state of an earlier quad. Otherwise the state is written through its StructTraits like any
    // other struct.
    if (input) internal::Serialize<loom::wire::SharedQuadStateDataView>(*input, fragment);
  }
};

}  // namespace weft::internal

#endif  // LOOM_PUBLIC_CPP_COMPOSITING_DRAW_QUAD_TRAITS_H_
