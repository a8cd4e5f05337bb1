#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_PROGRAM_KEY_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_PROGRAM_KEY_H_

#include <cstddef>
#include <cstdint>

#include "loom/service/display/gl/gl_renderer_shader.h"

namespace gfx {
class ColorTransform;
}  // namespace gfx

namespace loom {

enum ProgramType : int32_t {
  kProgramTypeDebugBorder = 0,
  kProgramTypeSolidColor = 1,
  kProgramTypeTile = 2,
  kProgramTypeTexture = 3,
  kProgramTypeRenderPass = 4,
  kProgramTypeVideoStream = 5,
  kProgramTypeYUVVideo = 6,
};

// What a draw needs of its GL program; equal keys share one program.
class ProgramKey {
 public:
  ProgramKey();

  static ProgramKey DebugBorder();
  static ProgramKey SolidColor(AAMode aa_mode, bool tint_color, bool rounded_corner);
  // Quads of many colours and transforms in one draw: each vertex brings its quad's matrix
  // and colour.
  static ProgramKey SolidColorBatch(bool tint_color);
  static ProgramKey Tile(TexCoordPrecision precision, SamplerType sampler, AAMode aa_mode,
                         PremultipliedAlphaMode premultiplied_alpha, bool is_opaque,
                         bool has_tex_clamp_rect, bool tint_color, bool rounded_corner);
  static ProgramKey Texture(TexCoordPrecision precision, SamplerType sampler,
                            PremultipliedAlphaMode premultiplied_alpha, bool has_background_color,
                            bool has_tex_clamp_rect, bool tint_color, bool rounded_corner);
  static ProgramKey RenderPass(TexCoordPrecision precision, SamplerType sampler,
                               BlendMode blend_mode, AAMode aa_mode, MaskMode mask_mode,
                               bool mask_for_background, bool has_color_matrix, bool tint_color,
                               bool rounded_corner);
  // `sampler` is external, or 2-D where the context cannot sample the image as external.
  static ProgramKey VideoStream(TexCoordPrecision precision, SamplerType sampler,
                                bool rounded_corner);
  static ProgramKey YUVVideo(TexCoordPrecision precision, SamplerType sampler,
                             YUVAlphaTextureMode yuv_alpha_texture_mode,
                             UVTextureMode uv_texture_mode, bool tint_color, bool rounded_corner);

  // An identity transform (or none) means no colour conversion.
  void SetColorTransform(const gfx::ColorTransform* transform);
  void set_has_output_color_matrix(bool value) { has_output_color_matrix_ = value; }
  // The draw blends with an advanced blend equation, which only shaders that declare it may
  // feed: the program is written in GLSL ES 3.00.
  void set_has_advanced_blend_equation(bool value) { has_advanced_blend_equation_ = value; }
  // A solid-colour, tile or texture draw blends `mode` in its shader against a copy of its
  // backdrop, where the context has no blend equation for it.
  void set_shader_blend_mode(BlendMode mode) { blend_mode_ = mode; }
  // Texture quads of many transforms and opacities in one draw: each vertex brings its quad's
  // matrix, texture transform and opacity.
  void set_has_vertex_quad(bool value) { has_vertex_quad_ = value; }
  // A render pass is sampled within its content by a clamp unless each pixel reads one texel.
  void set_has_tex_clamp_rect(bool value) { has_tex_clamp_rect_ = value; }
  // A render pass drawn at full opacity skips the multiply by it.
  void set_at_full_opacity(bool value) { at_full_opacity_ = value; }

  ProgramType type() const { return type_; }
  TexCoordPrecision precision() const { return precision_; }
  SamplerType sampler() const { return sampler_; }
  BlendMode blend_mode() const { return blend_mode_; }
  AAMode aa_mode() const { return aa_mode_; }
  bool is_opaque() const { return is_opaque_; }
  PremultipliedAlphaMode premultiplied_alpha() const { return premultiplied_alpha_; }
  bool has_background_color() const { return has_background_color_; }
  MaskMode mask_mode() const { return mask_mode_; }
  bool mask_for_background() const { return mask_for_background_; }
  bool has_color_matrix() const { return has_color_matrix_; }
  YUVAlphaTextureMode yuv_alpha_texture_mode() const { return yuv_alpha_texture_mode_; }
  UVTextureMode uv_texture_mode() const { return uv_texture_mode_; }
  ColorConversionMode color_conversion_mode() const { return color_conversion_mode_; }
  const gfx::ColorTransform* color_transform() const { return color_transform_; }
  bool has_tex_clamp_rect() const { return has_tex_clamp_rect_; }
  bool at_full_opacity() const { return at_full_opacity_; }
  bool has_output_color_matrix() const { return has_output_color_matrix_; }
  bool has_tint_color_matrix() const { return has_tint_color_matrix_; }
  bool has_rounded_corner() const { return has_rounded_corner_; }
  bool has_advanced_blend_equation() const { return has_advanced_blend_equation_; }
  bool has_vertex_color() const { return has_vertex_color_; }
  bool has_vertex_quad() const { return has_vertex_quad_; }

  friend bool operator==(const ProgramKey&, const ProgramKey&) = default;

 private:
  ProgramType type_ = kProgramTypeDebugBorder;
  TexCoordPrecision precision_ = kTexCoordPrecisionNone;
  SamplerType sampler_ = kSamplerTypeNone;
  BlendMode blend_mode_ = kBlendModeNone;
  AAMode aa_mode_ = kNoAA;
  bool is_opaque_ = false;
  PremultipliedAlphaMode premultiplied_alpha_ = kPremultipliedAlpha;
  bool has_background_color_ = false;
  MaskMode mask_mode_ = kNoMask;
  bool mask_for_background_ = false;
  bool has_color_matrix_ = false;
  YUVAlphaTextureMode yuv_alpha_texture_mode_ = kYUVNoAlphaTexture;
  UVTextureMode uv_texture_mode_ = kUVTextureModeNone;
  ColorConversionMode color_conversion_mode_ = kColorConversionModeNone;
  // Not owned: an entry of the renderer's colour-transform cache, compared by pointer.
  const gfx::ColorTransform* color_transform_ = nullptr;
  bool has_tex_clamp_rect_ = false;
  bool at_full_opacity_ = false;
  bool has_output_color_matrix_ = false;
  bool has_tint_color_matrix_ = false;
  bool has_rounded_corner_ = false;
  bool has_advanced_blend_equation_ = false;
  bool has_vertex_color_ = false;
  bool has_vertex_quad_ = false;
};

// XORs the fields at fixed shifts; the colour transform is left out, since keys that differ only
// there are rare.
struct ProgramKeyHash {
  size_t operator()(const ProgramKey& key) const;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_PROGRAM_KEY_H_
