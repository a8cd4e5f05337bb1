/*
 * Rebuilds draw quads from their wire form and supplies the enum and tag conversions that writing
 * needs. ReadQuadList is the bulk path: it switches once on an element's union tag, constructs
 * that kind in the pass's list, fills the common fields, then the kind's own fields, and last
 * links a shared quad state. The traits readers near the end are the single-quad path and work on
 * a quad that already exists. Both paths end in the same ReadCommon and ReadState overloads, so a
 * check added there holds for both. A false return can leave the output partly written.
 */
#include "loom/public/cpp/compositing/draw_quad_traits.h"

#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/weft/deserialization_failure.h"

namespace loom {
namespace {

using StateView = wire::DrawQuadStateDataView;

// The fields every kind shares.
bool ReadCommon(wire::DrawQuadDataView data, DrawQuad& quad) {
  // The two rects are read together because the containment test below needs both.
  if (!data.ReadRect(&quad.rect) || !data.ReadVisibleRect(&quad.visible_rect)) return false;
  // With a rect at 0,0 of 100x100, a visible rect at 10,10 of 50x50 is accepted, while one at
  // 60,60 of 50x50 reaches 110 and is refused.
  if (!quad.rect.Contains(quad.visible_rect)) {
    SetDeserializationFailureReason("Rect does not contain visible rect");
    return false;
  }
  quad.needs_blending = data.needs_blending();
  return true;
}

// The ReadState overloads are picked by the view's type and are the one place where a kind's
// fields are read. This kind has two plain numbers and no reader that can fail, so it returns true
// whatever arrives.
bool ReadState(wire::DebugBorderQuadStateDataView data, DebugBorderDrawQuad& quad) {
  quad.color = data.color();
  quad.width = data.width();
  return true;
}

bool ReadState(wire::RenderPassQuadStateDataView data, CompositorRenderPassDrawQuad& quad) {
  // Held in a local because the id decides two things further down: the content of slot 0 and the
  // resource count.
  ResourceId mask;
  if (!data.ReadMaskUvRect(&quad.mask_uv_rect) ||
      !data.ReadMaskTextureSize(&quad.mask_texture_size) ||
      !data.ReadFiltersScale(&quad.filters_scale) ||
      !data.ReadFiltersOrigin(&quad.filters_origin) ||
      !data.ReadTexCoordRect(&quad.tex_coord_rect) ||
      !data.ReadRenderPassId(&quad.render_pass_id) || !data.ReadMaskResourceId(&mask)) {
    return false;
  }
  quad.resources.ids[0] = mask;
  // The count isn't on the wire and is derived here: a mask id of 7 gives one resource, an id of 0
  // gives none, and slot 0 then holds 0.
  quad.resources.count = mask ? 1 : 0;
  // ReadRenderPassId succeeds for a zero id, so the zero test is a step of its own with its own
  // failure reason.
  if (!quad.render_pass_id) {
    SetDeserializationFailureReason("Draw quad invalid render pass ID");
    return false;
  }
  quad.force_anti_aliasing_off = data.force_anti_aliasing_off();
  quad.backdrop_filter_quality = data.backdrop_filter_quality();
  quad.intersects_damage_under = data.intersects_damage_under();
  return true;
}

bool ReadState(wire::SolidColorQuadStateDataView data, SolidColorDrawQuad& quad) {
  quad.color = data.color();
  quad.force_anti_aliasing_off = data.force_anti_aliasing_off();
  return true;
}

bool ReadState(wire::StreamVideoQuadStateDataView data, StreamVideoDrawQuad& quad) {
  // The count is 1 whatever id is read; unlike the mask above, a zero id does not lower it.
  // Setting it ahead of the reads is harmless to the result, as a failed read refuses the whole
  // quad.
  quad.resources.count = 1;
  return data.ReadResourceSizeInPixels(&quad.resource_size_in_pixels) &&
         data.ReadUvTopLeft(&quad.uv_top_left) && data.ReadUvBottomRight(&quad.uv_bottom_right) &&
         data.ReadResourceId(&quad.resources.ids[0]);
}

bool ReadState(wire::SurfaceQuadStateDataView data, SurfaceDrawQuad& quad) {
  quad.default_background_color = data.default_background_color();
  quad.stretch_content_to_fill_bounds = data.stretch_content_to_fill_bounds();
  quad.is_reflection = data.is_reflection();
  quad.allow_merge = data.allow_merge();
  // The plain fields above cannot fail, so this read alone decides the result.
  return data.ReadSurfaceRange(&quad.surface_range);
}

bool ReadState(wire::TextureQuadStateDataView data, TextureDrawQuad& quad) {
  if (!data.ReadResourceId(&quad.resources.ids[0]) ||
      !data.ReadResourceSizeInPixels(&quad.resource_size_in_pixels)) {
    return false;
  }
  quad.resources.count = 1;
  quad.premultiplied_alpha = data.premultiplied_alpha();
  // The quad keeps its opacities in a plain float array while the wire reader fills a std::array,
  // so the four values pass through this local.
  std::array<float, 4> vertex_opacity;
  if (!data.ReadUvTopLeft(&quad.uv_top_left) || !data.ReadUvBottomRight(&quad.uv_bottom_right) ||
      !data.ReadProtectedVideoType(&quad.protected_video_type) ||
      !data.ReadOverlayPriorityHint(&quad.overlay_priority_hint)) {
    return false;
  }
  quad.background_color = data.background_color();
  if (!data.ReadVertexOpacity(&vertex_opacity)) return false;
  // Copied only after the read succeeded, so a refused opacity array leaves the quad's own values
  // as they were. The quad's array must have room for the four elements.
  for (size_t i = 0; i < vertex_opacity.size(); ++i) quad.vertex_opacity[i] = vertex_opacity[i];
  quad.y_flipped = data.y_flipped();
  quad.nearest_neighbor = data.nearest_neighbor();
  quad.secure_output_only = data.secure_output_only();
  quad.is_video_frame = data.is_video_frame();
  return data.ReadDamageRect(&quad.damage_rect);
}

bool ReadState(wire::TileQuadStateDataView data, TileDrawQuad& quad) {
  if (!data.ReadTexCoordRect(&quad.tex_coord_rect) || !data.ReadTextureSize(&quad.texture_size) ||
      !data.ReadResourceId(&quad.resources.ids[0])) {
    return false;
  }
  quad.is_premultiplied = data.is_premultiplied();
  quad.nearest_neighbor = data.nearest_neighbor();
  quad.force_anti_aliasing_off = data.force_anti_aliasing_off();
  // Set after the reads, so a tile refused above keeps the count it was constructed with.
  quad.resources.count = 1;
  return true;
}

bool ReadState(wire::YUVVideoQuadStateDataView data, YUVVideoDrawQuad& quad) {
  // Planes go into fixed slots: Y in 0, U in 1, V in 2 and A in 3. The plane getters in the header
  // use the same numbers, so a slot can only be moved in both places at once.
  if (!data.ReadYaTexCoordRect(&quad.ya_tex_coord_rect) ||
      !data.ReadUvTexCoordRect(&quad.uv_tex_coord_rect) || !data.ReadYaTexSize(&quad.ya_tex_size) ||
      !data.ReadUvTexSize(&quad.uv_tex_size) ||
      !data.ReadVideoColorSpace(&quad.video_color_space) ||
      !data.ReadProtectedVideoType(&quad.protected_video_type) ||
      !data.ReadHdrMetadata(&quad.hdr_metadata) ||
      !data.ReadYPlaneResourceId(&quad.resources.ids[0]) ||
      !data.ReadUPlaneResourceId(&quad.resources.ids[1]) ||
      !data.ReadVPlaneResourceId(&quad.resources.ids[2]) ||
      !data.ReadAPlaneResourceId(&quad.resources.ids[3])) {
    return false;
  }
  // The alpha plane is optional and a zero id marks it absent. Ids 5, 6, 7, 0 give a count of 3,
  // and ids 5, 6, 7, 8 give 4.
  quad.resources.count = quad.resources.ids[3] ? 4 : 3;
  quad.resource_offset = data.resource_offset();
  quad.resource_multiplier = data.resource_multiplier();
  quad.bits_per_channel = data.bits_per_channel();
  // Both ends of the range are allowed: 8 and 24 pass, 7 and 25 do not. The two tests are separate
  // so that each reports its own reason.
  if (quad.bits_per_channel < 8) {
    SetDeserializationFailureReason("Bits per channel too small");
    return false;
  }
  if (quad.bits_per_channel > 24) {
    SetDeserializationFailureReason("Bits per channel too big");
    return false;
  }
  // Read after the range tests, so a bad bit count is reported even when the damage rect would
  // fail as well.
  return data.ReadDamageRect(&quad.damage_rect);
}

bool ReadState(wire::VideoHoleQuadStateDataView data, VideoHoleDrawQuad& quad) {
  return data.ReadOverlayPlaneId(&quad.overlay_plane_id);
}

// The id goes into the kind's own resource_id, not into the resources slots, so resources stays as
// construction left it.
bool ReadState(wire::SharedElementQuadStateDataView data, SharedElementDrawQuad& quad) {
  return data.ReadResourceId(&quad.resource_id);
}

// A union member that is absent reads as nothing, as Deserialize treats a null struct.
template <typename View, typename Kind>
bool ReadStateIfPresent(View data, Kind& quad) {
  // The null test must come first: it keeps ReadState from using a view with no data behind it.
  // The quad then keeps the field values it was constructed with, and the read counts as a
  // success.
  return data.is_null() || ReadState(data, quad);
}

// Builds the kind in place and reads it: one dispatch on the tag for construction and reading.
template <typename Kind, typename View>
[[gnu::always_inline]] inline DrawQuad* BuildAndRead(wire::DrawQuadDataView data, StateView state,
                                                     void (StateView::*member)(View*) const,
                                                     QuadList& quad_list) {
  // Construction appends the quad before anything is read, so a quad refused below is already in
  // the list. The null result only tells the caller to stop.
  Kind* quad = quad_list.AllocateAndConstruct<Kind>();
  View view;
  (state.*member)(&view);
  // Common fields come first, so a bad visible rect is reported before any problem in the kind's
  // state. View and Kind together select the ReadState overload at compile time; pairing a getter
  // with the wrong kind finds no overload and does not build.
  if (!ReadCommon(data, *quad) || !ReadStateIfPresent(view, *quad)) return nullptr;
  return quad;
}

// Builds and reads the quad `data` holds, all but its shared quad state; null when refused.
// Inlined into the list's loop: a call per quad would cost more than most kinds' fields.
[[gnu::always_inline]] inline DrawQuad* BuildAndReadQuad(wire::DrawQuadDataView data,
                                                         StateView state, QuadList& quad_list) {
  using Tag = StateView::Tag;
  // A case names the kind, and the view type is deduced from the getter passed along. A new kind
  // needs a case here as well as in GetTag and in the union's Read further down.
  switch (state.tag()) {
    case Tag::kDebugBorderQuadState:
      return BuildAndRead<DebugBorderDrawQuad>(
          data, state, &StateView::GetDebugBorderQuadStateDataView, quad_list);
    case Tag::kRenderPassQuadState:
      return BuildAndRead<CompositorRenderPassDrawQuad>(
          data, state, &StateView::GetRenderPassQuadStateDataView, quad_list);
    case Tag::kSolidColorQuadState:
      return BuildAndRead<SolidColorDrawQuad>(
          data, state, &StateView::GetSolidColorQuadStateDataView, quad_list);
    case Tag::kStreamVideoQuadState:
      return BuildAndRead<StreamVideoDrawQuad>(
          data, state, &StateView::GetStreamVideoQuadStateDataView, quad_list);
    case Tag::kSurfaceQuadState:
      return BuildAndRead<SurfaceDrawQuad>(data, state, &StateView::GetSurfaceQuadStateDataView,
                                           quad_list);
    case Tag::kTextureQuadState:
      return BuildAndRead<TextureDrawQuad>(data, state, &StateView::GetTextureQuadStateDataView,
                                           quad_list);
    case Tag::kTileQuadState:
      return BuildAndRead<TileDrawQuad>(data, state, &StateView::GetTileQuadStateDataView,
                                        quad_list);
    case Tag::kYuvVideoQuadState:
      return BuildAndRead<YUVVideoDrawQuad>(data, state, &StateView::GetYuvVideoQuadStateDataView,
                                            quad_list);
    case Tag::kVideoHoleQuadState:
      return BuildAndRead<VideoHoleDrawQuad>(data, state, &StateView::GetVideoHoleQuadStateDataView,
                                             quad_list);
    case Tag::kSharedElementQuadState:
      return BuildAndRead<SharedElementDrawQuad>(
          data, state, &StateView::GetSharedElementQuadStateDataView, quad_list);
  }
  // Reached when the tag matched no case. Nothing was constructed, so the list has not grown.
  SetDeserializationFailureReason("AllocateAndConstruct quad failed");
  return nullptr;
}

}  // namespace

// Elements are handled in order, since a quad may depend on the shared state of one before it. An
// empty array returns true and leaves the pass unchanged.
bool ReadQuadList(const weft::ArrayDataView<wire::DrawQuadDataView>& quads,
                  CompositorRenderPass& pass) {
  // The latest shared state seen so far. If four quads carry S1, nothing, S2, nothing, they end up
  // pointing at S1, S1, S2, S2, and the pass holds two states.
  SharedQuadState* current = nullptr;
  for (size_t i = 0; i < quads.size(); ++i) {
    // The raw element is needed because the union's view is made from the address of the union
    // inside it. Both views are given the message the array came from.
    wire::internal::DrawQuad_Data* element = quads.data()->at(i).Get();
    wire::DrawQuadDataView quad_data(element, quads.message());
    DrawQuad* quad = BuildAndReadQuad(
        quad_data, StateView(&element->draw_quad_state, quads.message()), pass.quad_list);
    if (!quad) return false;
    wire::SharedQuadStateDataView sqs;
    quad_data.GetSqsDataView(&sqs);
    if (!sqs.is_null()) {
      // Appended first and then filled in place. Quads keep this raw pointer, so it has to stay
      // valid while later states are appended to the pass.
      current = pass.CreateAndAppendSharedQuadState();
      if (!quad_data.ReadSqs(current)) return false;
    }
    // The loop never sets current back to null, so after the first quad has passed this test,
    // later ones without a state reuse what is there.
    if (!current) {
      SetDeserializationFailureReason("No shared quad state");
      return false;
    }
    // Linked last, after every refusal, so a list left by a false return can end in a quad that
    // this loop gave no shared state.
    quad->shared_quad_state = current;
  }
  return true;
}

}  // namespace loom

namespace weft {
namespace {

using loom::DrawQuad;

}  // namespace

loom::wire::ProtectedVideoState
EnumTraits<loom::wire::ProtectedVideoState, gfx::ProtectedVideoType>::ToWire(
    gfx::ProtectedVideoType input) {
  switch (input) {
    case gfx::ProtectedVideoType::kSoftwareProtected:
      return loom::wire::ProtectedVideoState::kSoftwareProtected;
    case gfx::ProtectedVideoType::kHardwareProtected:
      return loom::wire::ProtectedVideoState::kHardwareProtected;
    // Takes in the clear type and any stray value alike, so writing cannot fail and sends nothing
    // that FromWire would refuse.
    default:
      return loom::wire::ProtectedVideoState::kClear;
  }
}

bool EnumTraits<loom::wire::ProtectedVideoState, gfx::ProtectedVideoType>::FromWire(
    loom::wire::ProtectedVideoState input, gfx::ProtectedVideoType* output) {
  const auto value = static_cast<uint32_t>(input);
  // Tested before the cast so that an unknown number never becomes an enum value: 2 is accepted, 3
  // is refused and output is left alone. The cast relies on both enums using the same numbers,
  // whereas ToWire matches by name.
  if (value > 2) return false;
  *output = static_cast<gfx::ProtectedVideoType>(value);
  return true;
}

loom::wire::OverlayPriority EnumTraits<loom::wire::OverlayPriority,
                                       gfx::OverlayPriorityHint>::ToWire(
    gfx::OverlayPriorityHint input) {
  switch (input) {
    case gfx::OverlayPriorityHint::kRegular:
      return loom::wire::OverlayPriority::kRegular;
    case gfx::OverlayPriorityHint::kRequired:
      return loom::wire::OverlayPriority::kRequired;
    // A hint outside the named ones is sent as the lowest priority instead of failing the write.
    default:
      return loom::wire::OverlayPriority::kLow;
  }
}

bool EnumTraits<loom::wire::OverlayPriority, gfx::OverlayPriorityHint>::FromWire(
    loom::wire::OverlayPriority input, gfx::OverlayPriorityHint* output) {
  const auto value = static_cast<uint32_t>(input);
  // Same bound as for protected video: 0, 1 and 2 convert by number, and a larger value returns
  // false before output is touched.
  if (value > 2) return false;
  *output = static_cast<gfx::OverlayPriorityHint>(value);
  return true;
}

bool StructTraits<loom::wire::SharedQuadStateDataView, loom::SharedQuadState>::Read(
    loom::wire::SharedQuadStateDataView data, loom::SharedQuadState* output) {
  if (!data.ReadQuadToTargetTransform(&output->quad_to_target_transform) ||
      !data.ReadQuadLayerRect(&output->quad_layer_rect) ||
      !data.ReadVisibleQuadLayerRect(&output->visible_quad_layer_rect) ||
      !data.ReadMaskFilterInfo(&output->mask_filter_info) ||
      !data.ReadClipRect(&output->clip_rect)) {
    return false;
  }
  output->are_contents_opaque = data.are_contents_opaque();
  output->opacity = data.opacity();
  // Compared as an unsigned number before the cast, so no out-of-range SkBlendMode is ever stored;
  // kLastMode itself is accepted. A refusal here comes after the transform, rects and opacity were
  // written, so output is then a mix of new and old values.
  if (data.blend_mode() > static_cast<uint32_t>(SkBlendMode::kLastMode)) return false;
  output->blend_mode = static_cast<SkBlendMode>(data.blend_mode());
  output->sorting_context_id = data.sorting_context_id();
  output->is_fast_rounded_corner = data.is_fast_rounded_corner();
  output->de_jelly_delta_y = data.de_jelly_delta_y();
  return true;
}

bool StructTraits<loom::wire::DrawQuadDataView, DrawQuad>::Read(
    loom::wire::DrawQuadDataView data, DrawQuad* output) {
  // The kind is read only if the common fields were accepted. The output must already be of the
  // kind the tag names, because the union's reader downcasts it without looking at its material.
  return loom::ReadCommon(data, *output) && data.ReadDrawQuadState(output);
}

UnionTraits<loom::wire::DrawQuadStateDataView, DrawQuad>::Tag
UnionTraits<loom::wire::DrawQuadStateDataView, DrawQuad>::GetTag(const DrawQuad& quad) {
  using Material = DrawQuad::Material;
  switch (quad.material) {
    case Material::kDebugBorder:
      return Tag::kDebugBorderQuadState;
    case Material::kCompositorRenderPass:
      return Tag::kRenderPassQuadState;
    case Material::kSolidColor:
      return Tag::kSolidColorQuadState;
    case Material::kSharedElement:
      return Tag::kSharedElementQuadState;
    case Material::kStreamVideoContent:
      return Tag::kStreamVideoQuadState;
    case Material::kSurfaceContent:
      return Tag::kSurfaceQuadState;
    case Material::kTextureContent:
      return Tag::kTextureQuadState;
    case Material::kTiledContent:
      return Tag::kTileQuadState;
    case Material::kYuvVideoContent:
      return Tag::kYuvVideoQuadState;
    // The video hole leaves the switch together with the kinds that have no tag, and the CHECK
    // below tells them apart: kVideoHole goes on to its tag, while kInvalid, kPictureContent and
    // kAggregatedRenderPass stop the process.
    case Material::kVideoHole:
    case Material::kInvalid:
    case Material::kPictureContent:
    case Material::kAggregatedRenderPass:
      break;
  }
  // Kinds without a wire form never reach a client's frame.
  CHECK(quad.material == Material::kVideoHole);
  return Tag::kVideoHoleQuadState;
}

bool UnionTraits<loom::wire::DrawQuadStateDataView, DrawQuad>::Read(
    loom::wire::DrawQuadStateDataView data, DrawQuad* output) {
  // The branch follows the tag on the wire, not output->material. The same DrawQuad is handed on
  // in each case, and the chosen member's traits cast it to the kind.
  switch (data.tag()) {
    case Tag::kDebugBorderQuadState:
      return data.ReadDebugBorderQuadState(output);
    case Tag::kRenderPassQuadState:
      return data.ReadRenderPassQuadState(output);
    case Tag::kSolidColorQuadState:
      return data.ReadSolidColorQuadState(output);
    case Tag::kStreamVideoQuadState:
      return data.ReadStreamVideoQuadState(output);
    case Tag::kSurfaceQuadState:
      return data.ReadSurfaceQuadState(output);
    case Tag::kTextureQuadState:
      return data.ReadTextureQuadState(output);
    case Tag::kTileQuadState:
      return data.ReadTileQuadState(output);
    case Tag::kYuvVideoQuadState:
      return data.ReadYuvVideoQuadState(output);
    case Tag::kVideoHoleQuadState:
      return data.ReadVideoHoleQuadState(output);
    case Tag::kSharedElementQuadState:
      return data.ReadSharedElementQuadState(output);
  }
  // An unknown tag is refused without a failure reason, unlike in BuildAndReadQuad.
  return false;
}

bool StructTraits<loom::wire::DebugBorderQuadStateDataView, DrawQuad>::Read(
    loom::wire::DebugBorderQuadStateDataView data, DrawQuad* output) {
  // This cast and those in the readers below are unchecked. They hold only when the caller
  // constructed the quad to match the tag; with another kind, the writes would land outside that
  // kind's fields.
  return loom::ReadState(data, static_cast<loom::DebugBorderDrawQuad&>(*output));
}

bool StructTraits<loom::wire::RenderPassQuadStateDataView, DrawQuad>::Read(
    loom::wire::RenderPassQuadStateDataView data, DrawQuad* output) {
  // Going through the shared overload keeps the zero pass id test in force for a quad read on its
  // own.
  return loom::ReadState(data, static_cast<loom::CompositorRenderPassDrawQuad&>(*output));
}

bool StructTraits<loom::wire::SolidColorQuadStateDataView, DrawQuad>::Read(
    loom::wire::SolidColorQuadStateDataView data, DrawQuad* output) {
  return loom::ReadState(data, static_cast<loom::SolidColorDrawQuad&>(*output));
}

bool StructTraits<loom::wire::StreamVideoQuadStateDataView, DrawQuad>::Read(
    loom::wire::StreamVideoQuadStateDataView data, DrawQuad* output) {
  return loom::ReadState(data, static_cast<loom::StreamVideoDrawQuad&>(*output));
}

bool StructTraits<loom::wire::SurfaceQuadStateDataView, DrawQuad>::Read(
    loom::wire::SurfaceQuadStateDataView data, DrawQuad* output) {
  return loom::ReadState(data, static_cast<loom::SurfaceDrawQuad&>(*output));
}

bool StructTraits<loom::wire::TextureQuadStateDataView, DrawQuad>::Read(
    loom::wire::TextureQuadStateDataView data, DrawQuad* output) {
  return loom::ReadState(data, static_cast<loom::TextureDrawQuad&>(*output));
}

bool StructTraits<loom::wire::TileQuadStateDataView, DrawQuad>::Read(
    loom::wire::TileQuadStateDataView data, DrawQuad* output) {
  return loom::ReadState(data, static_cast<loom::TileDrawQuad&>(*output));
}

bool StructTraits<loom::wire::YUVVideoQuadStateDataView, DrawQuad>::Read(
    loom::wire::YUVVideoQuadStateDataView data, DrawQuad* output) {
  // The limits on bits per channel apply here too, since they sit in the overload and not in
  // ReadQuadList.
  return loom::ReadState(data, static_cast<loom::YUVVideoDrawQuad&>(*output));
}

bool StructTraits<loom::wire::VideoHoleQuadStateDataView, DrawQuad>::Read(
    loom::wire::VideoHoleQuadStateDataView data, DrawQuad* output) {
  return loom::ReadState(data, static_cast<loom::VideoHoleDrawQuad&>(*output));
}

bool StructTraits<loom::wire::SharedElementQuadStateDataView, DrawQuad>::Read(
    loom::wire::SharedElementQuadStateDataView data, DrawQuad* output) {
  return loom::ReadState(data, static_cast<loom::SharedElementDrawQuad&>(*output));
}

}  // namespace weft
