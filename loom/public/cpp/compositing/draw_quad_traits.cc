#include "loom/public/cpp/compositing/draw_quad_traits.h"

#include "platform/weft/deserialization_failure.h"

namespace loom {

DrawQuad* AllocateAndConstruct(wire::DrawQuadStateDataView::Tag tag, QuadList& quad_list) {
  using Tag = wire::DrawQuadStateDataView::Tag;
  switch (tag) {
    case Tag::kDebugBorderQuadState:
      return quad_list.AllocateAndConstruct<DebugBorderDrawQuad>();
    case Tag::kRenderPassQuadState:
      return quad_list.AllocateAndConstruct<CompositorRenderPassDrawQuad>();
    case Tag::kSolidColorQuadState:
      return quad_list.AllocateAndConstruct<SolidColorDrawQuad>();
    case Tag::kStreamVideoQuadState:
      return quad_list.AllocateAndConstruct<StreamVideoDrawQuad>();
    case Tag::kSurfaceQuadState:
      return quad_list.AllocateAndConstruct<SurfaceDrawQuad>();
    case Tag::kTextureQuadState:
      return quad_list.AllocateAndConstruct<TextureDrawQuad>();
    case Tag::kTileQuadState:
      return quad_list.AllocateAndConstruct<TileDrawQuad>();
    case Tag::kYuvVideoQuadState:
      return quad_list.AllocateAndConstruct<YUVVideoDrawQuad>();
    case Tag::kVideoHoleQuadState:
      return quad_list.AllocateAndConstruct<VideoHoleDrawQuad>();
    case Tag::kSharedElementQuadState:
      return quad_list.AllocateAndConstruct<SharedElementDrawQuad>();
  }
  return nullptr;
}

}  // namespace loom

namespace weft {
namespace {

using loom::DrawQuad;
using QuadTag = loom::wire::DrawQuadStateDataView::Tag;

template <typename Kind>
Kind& As(DrawQuad* quad) {
  return *static_cast<Kind*>(quad);
}

}  // namespace

loom::wire::ProtectedVideoState
EnumTraits<loom::wire::ProtectedVideoState, gfx::ProtectedVideoType>::ToWire(
    gfx::ProtectedVideoType input) {
  switch (input) {
    case gfx::ProtectedVideoType::kSoftwareProtected:
      return loom::wire::ProtectedVideoState::kSoftwareProtected;
    case gfx::ProtectedVideoType::kHardwareProtected:
      return loom::wire::ProtectedVideoState::kHardwareProtected;
    default:
      return loom::wire::ProtectedVideoState::kClear;
  }
}

bool EnumTraits<loom::wire::ProtectedVideoState, gfx::ProtectedVideoType>::FromWire(
    loom::wire::ProtectedVideoState input, gfx::ProtectedVideoType* output) {
  const auto value = static_cast<uint32_t>(input);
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
    default:
      return loom::wire::OverlayPriority::kLow;
  }
}

bool EnumTraits<loom::wire::OverlayPriority, gfx::OverlayPriorityHint>::FromWire(
    loom::wire::OverlayPriority input, gfx::OverlayPriorityHint* output) {
  const auto value = static_cast<uint32_t>(input);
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
  if (data.blend_mode() > static_cast<uint32_t>(SkBlendMode::kLastMode)) return false;
  output->blend_mode = static_cast<SkBlendMode>(data.blend_mode());
  output->sorting_context_id = data.sorting_context_id();
  output->is_fast_rounded_corner = data.is_fast_rounded_corner();
  output->de_jelly_delta_y = data.de_jelly_delta_y();
  return true;
}

bool StructTraits<loom::wire::DrawQuadDataView, DrawQuad>::Read(
    loom::wire::DrawQuadDataView data, DrawQuad* output) {
  if (!data.ReadRect(&output->rect) || !data.ReadVisibleRect(&output->visible_rect))
    return false;
  if (!output->rect.Contains(output->visible_rect)) {
    loom::SetDeserializationFailureReason("Rect does not contain visible rect");
    return false;
  }
  output->needs_blending = data.needs_blending();
  return data.ReadDrawQuadState(output);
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
  return false;
}

bool StructTraits<loom::wire::DebugBorderQuadStateDataView, DrawQuad>::Read(
    loom::wire::DebugBorderQuadStateDataView data, DrawQuad* output) {
  auto& quad = As<loom::DebugBorderDrawQuad>(output);
  quad.color = data.color();
  quad.width = data.width();
  return true;
}

bool StructTraits<loom::wire::RenderPassQuadStateDataView, DrawQuad>::Read(
    loom::wire::RenderPassQuadStateDataView data, DrawQuad* output) {
  auto& quad = As<loom::CompositorRenderPassDrawQuad>(output);
  loom::ResourceId mask;
  if (!data.ReadMaskUvRect(&quad.mask_uv_rect) ||
      !data.ReadMaskTextureSize(&quad.mask_texture_size) ||
      !data.ReadFiltersScale(&quad.filters_scale) ||
      !data.ReadFiltersOrigin(&quad.filters_origin) ||
      !data.ReadTexCoordRect(&quad.tex_coord_rect) ||
      !data.ReadRenderPassId(&quad.render_pass_id) || !data.ReadMaskResourceId(&mask)) {
    return false;
  }
  quad.resources.ids[0] = mask;
  quad.resources.count = mask ? 1 : 0;
  if (!quad.render_pass_id) {
    loom::SetDeserializationFailureReason("Draw quad invalid render pass ID");
    return false;
  }
  quad.force_anti_aliasing_off = data.force_anti_aliasing_off();
  quad.backdrop_filter_quality = data.backdrop_filter_quality();
  quad.intersects_damage_under = data.intersects_damage_under();
  return true;
}

bool StructTraits<loom::wire::SolidColorQuadStateDataView, DrawQuad>::Read(
    loom::wire::SolidColorQuadStateDataView data, DrawQuad* output) {
  auto& quad = As<loom::SolidColorDrawQuad>(output);
  quad.color = data.color();
  quad.force_anti_aliasing_off = data.force_anti_aliasing_off();
  return true;
}

bool StructTraits<loom::wire::StreamVideoQuadStateDataView, DrawQuad>::Read(
    loom::wire::StreamVideoQuadStateDataView data, DrawQuad* output) {
  auto& quad = As<loom::StreamVideoDrawQuad>(output);
  quad.resources.count = 1;
  return data.ReadResourceSizeInPixels(&quad.resource_size_in_pixels) &&
         data.ReadUvTopLeft(&quad.uv_top_left) && data.ReadUvBottomRight(&quad.uv_bottom_right) &&
         data.ReadResourceId(&quad.resources.ids[0]);
}

bool StructTraits<loom::wire::SurfaceQuadStateDataView, DrawQuad>::Read(
    loom::wire::SurfaceQuadStateDataView data, DrawQuad* output) {
  auto& quad = As<loom::SurfaceDrawQuad>(output);
  quad.default_background_color = data.default_background_color();
  quad.stretch_content_to_fill_bounds = data.stretch_content_to_fill_bounds();
  quad.is_reflection = data.is_reflection();
  quad.allow_merge = data.allow_merge();
  return data.ReadSurfaceRange(&quad.surface_range);
}

bool StructTraits<loom::wire::TextureQuadStateDataView, DrawQuad>::Read(
    loom::wire::TextureQuadStateDataView data, DrawQuad* output) {
  auto& quad = As<loom::TextureDrawQuad>(output);
  if (!data.ReadResourceId(&quad.resources.ids[0]) ||
      !data.ReadResourceSizeInPixels(&quad.resource_size_in_pixels)) {
    return false;
  }
  quad.resources.count = 1;
  quad.premultiplied_alpha = data.premultiplied_alpha();
  std::array<float, 4> vertex_opacity;
  if (!data.ReadUvTopLeft(&quad.uv_top_left) || !data.ReadUvBottomRight(&quad.uv_bottom_right) ||
      !data.ReadProtectedVideoType(&quad.protected_video_type) ||
      !data.ReadOverlayPriorityHint(&quad.overlay_priority_hint)) {
    return false;
  }
  quad.background_color = data.background_color();
  if (!data.ReadVertexOpacity(&vertex_opacity)) return false;
  for (size_t i = 0; i < vertex_opacity.size(); ++i) quad.vertex_opacity[i] = vertex_opacity[i];
  quad.y_flipped = data.y_flipped();
  quad.nearest_neighbor = data.nearest_neighbor();
  quad.secure_output_only = data.secure_output_only();
  quad.is_video_frame = data.is_video_frame();
  return data.ReadDamageRect(&quad.damage_rect);
}

bool StructTraits<loom::wire::TileQuadStateDataView, DrawQuad>::Read(
    loom::wire::TileQuadStateDataView data, DrawQuad* output) {
  auto& quad = As<loom::TileDrawQuad>(output);
  if (!data.ReadTexCoordRect(&quad.tex_coord_rect) || !data.ReadTextureSize(&quad.texture_size) ||
      !data.ReadResourceId(&quad.resources.ids[0])) {
    return false;
  }
  quad.is_premultiplied = data.is_premultiplied();
  quad.nearest_neighbor = data.nearest_neighbor();
  quad.force_anti_aliasing_off = data.force_anti_aliasing_off();
  quad.resources.count = 1;
  return true;
}

bool StructTraits<loom::wire::YUVVideoQuadStateDataView, DrawQuad>::Read(
    loom::wire::YUVVideoQuadStateDataView data, DrawQuad* output) {
  auto& quad = As<loom::YUVVideoDrawQuad>(output);
  if (!data.ReadYaTexCoordRect(&quad.ya_tex_coord_rect) ||
      !data.ReadUvTexCoordRect(&quad.uv_tex_coord_rect) ||
      !data.ReadYaTexSize(&quad.ya_tex_size) || !data.ReadUvTexSize(&quad.uv_tex_size) ||
      !data.ReadVideoColorSpace(&quad.video_color_space) ||
      !data.ReadProtectedVideoType(&quad.protected_video_type) ||
      !data.ReadHdrMetadata(&quad.hdr_metadata) ||
      !data.ReadYPlaneResourceId(&quad.resources.ids[0]) ||
      !data.ReadUPlaneResourceId(&quad.resources.ids[1]) ||
      !data.ReadVPlaneResourceId(&quad.resources.ids[2]) ||
      !data.ReadAPlaneResourceId(&quad.resources.ids[3])) {
    return false;
  }
  quad.resources.count = quad.resources.ids[3] ? 4 : 3;
  quad.resource_offset = data.resource_offset();
  quad.resource_multiplier = data.resource_multiplier();
  quad.bits_per_channel = data.bits_per_channel();
  if (quad.bits_per_channel < 8) {
    loom::SetDeserializationFailureReason("Bits per channel too small");
    return false;
  }
  if (quad.bits_per_channel > 24) {
    loom::SetDeserializationFailureReason("Bits per channel too big");
    return false;
  }
  return data.ReadDamageRect(&quad.damage_rect);
}

bool StructTraits<loom::wire::VideoHoleQuadStateDataView, DrawQuad>::Read(
    loom::wire::VideoHoleQuadStateDataView data, DrawQuad* output) {
  return data.ReadOverlayPlaneId(&As<loom::VideoHoleDrawQuad>(output).overlay_plane_id);
}

bool StructTraits<loom::wire::SharedElementQuadStateDataView, DrawQuad>::Read(
    loom::wire::SharedElementQuadStateDataView data, DrawQuad* output) {
  return data.ReadResourceId(&As<loom::SharedElementDrawQuad>(output).resource_id);
}

}  // namespace weft
