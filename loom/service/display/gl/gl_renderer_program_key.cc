/*
 * Builds the keys that name a shader program by the features it needs. A static factory for each
 * kind of quad starts from a default key and fills in what that kind can vary, leaving the other
 * fields at their defaults so that equal needs give equal fields. Callers then refine the key, for
 * instance with SetColorTransform, before using it for a lookup. ProgramKeyHash packs the fields
 * into one integer, and has to be kept in step when a field is added.
 */
#include "loom/service/display/gl/gl_renderer_program_key.h"

#include "platform/gfx/color_transform.h"

namespace loom {

ProgramKey::ProgramKey() = default;

ProgramKey ProgramKey::DebugBorder() {
  ProgramKey key;
  key.type_ = kProgramTypeDebugBorder;
  return key;
}

ProgramKey ProgramKey::SolidColor(AAMode aa_mode, bool tint_color, bool rounded_corner) {
  ProgramKey key;
  key.type_ = kProgramTypeSolidColor;
  key.aa_mode_ = aa_mode;
  key.has_tint_color_matrix_ = tint_color;
  key.has_rounded_corner_ = rounded_corner;
  return key;
}

// A solid colour whose colour comes with the vertices. It starts from the plain solid key without
// anti-aliasing or rounded corners, so changes to SolidColor() carry over.
ProgramKey ProgramKey::SolidColorBatch(bool tint_color) {
  ProgramKey key = SolidColor(kNoAA, tint_color, false);
  key.has_vertex_color_ = true;
  return key;
}

// The factory does not check how the flags combine; it is for the caller to ask only for sensible
// ones, such as no opacity or clamp together with anti-aliasing.
ProgramKey ProgramKey::Tile(TexCoordPrecision precision, SamplerType sampler, AAMode aa_mode,
                            PremultipliedAlphaMode premultiplied_alpha, bool is_opaque,
                            bool has_tex_clamp_rect, bool tint_color, bool rounded_corner) {
  ProgramKey key;
  key.type_ = kProgramTypeTile;
  key.precision_ = precision;
  key.sampler_ = sampler;
  key.aa_mode_ = aa_mode;
  key.premultiplied_alpha_ = premultiplied_alpha;
  key.is_opaque_ = is_opaque;
  key.has_tex_clamp_rect_ = has_tex_clamp_rect;
  key.has_tint_color_matrix_ = tint_color;
  key.has_rounded_corner_ = rounded_corner;
  return key;
}

ProgramKey ProgramKey::Texture(TexCoordPrecision precision, SamplerType sampler,
                               PremultipliedAlphaMode premultiplied_alpha,
                               bool has_background_color, bool has_tex_clamp_rect, bool tint_color,
                               bool rounded_corner) {
  ProgramKey key;
  key.type_ = kProgramTypeTexture;
  key.precision_ = precision;
  key.sampler_ = sampler;
  // Textures take no anti-aliasing argument, so that field keeps its default.
  key.premultiplied_alpha_ = premultiplied_alpha;
  key.has_background_color_ = has_background_color;
  key.has_tex_clamp_rect_ = has_tex_clamp_rect;
  key.has_tint_color_matrix_ = tint_color;
  key.has_rounded_corner_ = rounded_corner;
  return key;
}

ProgramKey ProgramKey::RenderPass(TexCoordPrecision precision, SamplerType sampler,
                                  BlendMode blend_mode, AAMode aa_mode, MaskMode mask_mode,
                                  bool mask_for_background, bool has_color_matrix, bool tint_color,
                                  bool rounded_corner) {
  ProgramKey key;
  key.type_ = kProgramTypeRenderPass;
  key.precision_ = precision;
  key.sampler_ = sampler;
  key.blend_mode_ = blend_mode;
  key.aa_mode_ = aa_mode;
  key.mask_mode_ = mask_mode;
  key.mask_for_background_ = mask_for_background;
  key.has_color_matrix_ = has_color_matrix;
  key.has_tint_color_matrix_ = tint_color;
  key.has_rounded_corner_ = rounded_corner;
  // Clamping is on unless the caller turns it off afterwards with the setter, so a pass that
  // forgets to decide gets the clamped program.
  key.has_tex_clamp_rect_ = true;
  return key;
}

// Takes no tint, so tint stays at its default in the key.
ProgramKey ProgramKey::VideoStream(TexCoordPrecision precision, SamplerType sampler,
                                   bool rounded_corner) {
  ProgramKey key;
  key.type_ = kProgramTypeVideoStream;
  key.precision_ = precision;
  key.sampler_ = sampler;
  key.has_rounded_corner_ = rounded_corner;
  return key;
}

ProgramKey ProgramKey::YUVVideo(TexCoordPrecision precision, SamplerType sampler,
                                YUVAlphaTextureMode yuv_alpha_texture_mode,
                                UVTextureMode uv_texture_mode, bool tint_color,
                                bool rounded_corner) {
  ProgramKey key;
  key.type_ = kProgramTypeYUVVideo;
  key.precision_ = precision;
  key.sampler_ = sampler;
  key.yuv_alpha_texture_mode_ = yuv_alpha_texture_mode;
  key.uv_texture_mode_ = uv_texture_mode;
  key.has_tint_color_matrix_ = tint_color;
  key.has_rounded_corner_ = rounded_corner;
  return key;
}

void ProgramKey::SetColorTransform(const gfx::ColorTransform* transform) {
  // An identity counts as no transform, so such quads share the program without conversion. Both
  // fields are reset, which keeps a reused key from holding on to an earlier transform.
  if (!transform || transform->IsIdentity()) {
    color_conversion_mode_ = kColorConversionModeNone;
    color_transform_ = nullptr;
    return;
  }
  color_conversion_mode_ = kColorConversionModeShader;
  // Only the pointer is stored; the caller keeps the transform alive for as long as the key is
  // used.
  color_transform_ = transform;
}

size_t ProgramKeyHash::operator()(const ProgramKey& key) const {
  // Signed fields are sign-extended and bools count as 0 or 1.
  auto field = [](auto value, int shift) {
    // The shift is done on 64 bits because the highest field sits at bit 34, and on an unsigned
    // type so that negative values shift in a defined way. A value of -1 at shift 9 sets all bits
    // from 9 up, and the XOR then flips the fields above instead of erasing them.
    return static_cast<uint64_t>(static_cast<int64_t>(value)) << shift;
  };
  // Each field starts at its own bit: a sampler value of 2 adds 2 << 6 = 128, and a rounded corner
  // adds bit 31. The colour transform's pointer is not mixed in, only the conversion mode, so keys
  // that differ just in their transform share a hash.
  const uint64_t hash =
      field(key.type(), 0) ^ field(key.precision(), 3) ^ field(key.sampler(), 6) ^
      field(key.blend_mode(), 9) ^ field(key.aa_mode(), 15) ^ field(key.is_opaque(), 17) ^
      field(key.premultiplied_alpha(), 19) ^ field(key.has_background_color(), 20) ^
      field(key.mask_mode(), 21) ^ field(key.mask_for_background(), 22) ^
      field(key.has_color_matrix(), 23) ^ field(key.yuv_alpha_texture_mode(), 24) ^
      field(key.uv_texture_mode(), 25) ^ field(key.color_conversion_mode(), 26) ^
      field(key.has_advanced_blend_equation(), 27) ^ field(key.has_tex_clamp_rect(), 28) ^
      field(key.has_output_color_matrix(), 29) ^ field(key.has_tint_color_matrix(), 30) ^
      field(key.has_rounded_corner(), 31) ^ field(key.has_vertex_color(), 32) ^
      field(key.has_vertex_quad(), 33) ^ field(key.at_full_opacity(), 34);
  // Where size_t has 32 bits, the fields from bit 32 up are cut off, which costs extra collisions
  // but still gives equal keys equal hashes.
  return static_cast<size_t>(hash);
}

}  // namespace loom
