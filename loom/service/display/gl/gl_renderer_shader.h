#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SHADER_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SHADER_H_

#include <string>

#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace gfx {
class ColorTransform;
class Point;
class Size;
}  // namespace gfx

namespace loom {

enum TexCoordPrecision {
  kTexCoordPrecisionNone = 0,
  kTexCoordPrecisionMedium = 1,
  kTexCoordPrecisionHigh = 2,
};

enum SamplerType {
  kSamplerTypeNone = 0,
  kSamplerType2D = 1,
  kSamplerType2DRect = 2,
  kSamplerTypeExternalOES = 3,
};

enum AAMode {
  kNoAA = 0,
  kUseAA = 1,
};

enum PremultipliedAlphaMode {
  kPremultipliedAlpha = 0,
  kNonPremultipliedAlpha = 1,
};

enum MaskMode {
  kNoMask = 0,
  kHasMask = 1,
};

enum YUVAlphaTextureMode {
  kYUVAlphaTextureNone = 0,
  kYUVNoAlphaTexture = 1,
  kYUVHasAlphaTexture = 2,
};

enum UVTextureMode {
  kUVTextureModeNone = 0,
  // One two-channel texture.
  kUVTextureModeUV = 1,
  // Two textures.
  kUVTextureModeUAndV = 2,
};

enum BlendMode {
  kBlendModeNone = 0,
  kBlendModeNormal = 1,
  kBlendModeDestinationIn = 2,
  kBlendModeScreen = 3,
  kBlendModeOverlay = 4,
  kBlendModeDarken = 5,
  kBlendModeLighten = 6,
  kBlendModeColorDodge = 7,
  kBlendModeColorBurn = 8,
  kBlendModeHardLight = 9,
  kBlendModeSoftLight = 10,
  kBlendModeDifference = 11,
  kBlendModeExclusion = 12,
  kBlendModeMultiply = 13,
  kBlendModeHue = 14,
  kBlendModeSaturation = 15,
  kBlendModeColor = 16,
  kBlendModeLuminosity = 17,
  kLastBlendMode = kBlendModeLuminosity,
};

enum ColorConversionMode {
  kColorConversionModeNone = 0,
  // The colour transform's GLSL runs in the fragment shader.
  kColorConversionModeShader = 1,
};

// The precision that texture coordinates up to `max_coordinate` need: high once they pass
// what a medium-precision float holds exactly (queried once into `*highp_threshold_cache`) or
// `highp_threshold_min`, whichever is larger.
TexCoordPrecision TexCoordPrecisionRequired(gpu::gles2::GLES2Interface* gl,
                                            int* highp_threshold_cache, int highp_threshold_min,
                                            const gfx::Point& max_coordinate);
TexCoordPrecision TexCoordPrecisionRequired(gpu::gles2::GLES2Interface* gl,
                                            int* highp_threshold_cache, int highp_threshold_min,
                                            const gfx::Size& max_size);

// The vertex half of a program, described by its fields; GetShaderString writes the GLSL.
class VertexShader {
 public:
  enum PositionSource {
    kPositionSourceAttribute = 0,
    // x and y from `quad[vertex_index]`.
    kPositionSourceAttributeIndexedUniform = 1,
  };
  enum TexCoordSource {
    kTexCoordSourceNone = 0,
    kTexCoordSourcePosition = 1,
    kTexCoordSourceAttribute = 2,
  };
  enum TexCoordTransform {
    kTexCoordTransformNone = 0,
    kTexCoordTransformVec4 = 1,
    kTexCoordTransformTranslatedVec4 = 2,
    kTexCoordTransformMatrix = 3,
  };

  VertexShader();

  // Binds each uniform the shader declares to the next location of `*next_location`. Call
  // between creating and linking `program`.
  void Init(gpu::gles2::GLES2Interface* gl, unsigned program, int* next_location);
  std::string GetShaderString() const;

  int vertex_tex_transform_location() const { return vertex_tex_transform_location_; }
  int tex_matrix_location() const { return tex_matrix_location_; }
  int ya_tex_scale_location() const { return ya_tex_scale_location_; }
  int ya_tex_offset_location() const { return ya_tex_offset_location_; }
  int uv_tex_scale_location() const { return uv_tex_scale_location_; }
  int uv_tex_offset_location() const { return uv_tex_offset_location_; }
  int matrix_location() const { return matrix_location_; }
  int quad_location() const { return quad_location_; }
  int vertex_opacity_location() const { return vertex_opacity_location_; }
  int viewport_location() const { return viewport_location_; }
  int edge_location() const { return edge_location_; }

 private:
  friend class Program;

  // Per-quad uniforms are arrays of NUM_QUADS entries indexed by the quad index.
  bool use_uniform_arrays_ = false;
  // Each vertex brings its quad's matrix (`a_matrix`) and colour (`a_color`, passed on as
  // `v_color`), so that one draw shows quads of any transform and colour.
  bool has_vertex_color_ = false;
  // Each vertex brings its quad's matrix (`a_matrix`), texture transform (`a_texTransform`) and
  // its corner's opacity (`a_opacity`), so that one draw shows texture quads of any of them.
  bool has_vertex_quad_ = false;
  PositionSource position_source_ = kPositionSourceAttribute;
  TexCoordSource tex_coord_source_ = kTexCoordSourceNone;
  TexCoordTransform tex_coord_transform_ = kTexCoordTransformNone;
  int vertex_tex_transform_location_ = -1;
  int tex_matrix_location_ = -1;
  // Separate Y/A and U/V texture coordinates.
  bool is_ya_uv_ = false;
  int ya_tex_scale_location_ = -1;
  int ya_tex_offset_location_ = -1;
  int uv_tex_scale_location_ = -1;
  int uv_tex_offset_location_ = -1;
  int matrix_location_ = -1;
  int quad_location_ = -1;
  bool has_vertex_opacity_ = false;
  int vertex_opacity_location_ = -1;
  AAMode aa_mode_ = kNoAA;
  int viewport_location_ = -1;
  int edge_location_ = -1;
  // Written in GLSL ES 3.00, as the fragment half of an advanced-blend program must be.
  bool uses_advanced_blend_equation_ = false;
};

// The fragment half of a program, described by its fields; GetShaderString writes the GLSL.
class FragmentShader {
 public:
  enum FragColorMode {
    kFragColorModeDefault = 0,
    kFragColorModeOpaque = 1,
    kFragColorModeApplyBlendMode = 2,
  };
  enum InputColorSource {
    kInputColorSourceRGBATexture = 0,
    kInputColorSourceYUVTextures = 1,
    kInputColorSourceUniform = 2,
    // `v_color` from the vertex shader.
    kInputColorSourceVarying = 3,
  };

  FragmentShader();
  FragmentShader(const FragmentShader&) = delete;
  FragmentShader& operator=(const FragmentShader&) = delete;
  virtual ~FragmentShader();

  // Binds each uniform the shader declares to the next location of `*next_location`, after
  // the vertex shader's. Call between creating and linking `program`.
  void Init(gpu::gles2::GLES2Interface* gl, unsigned program, int* next_location);
  std::string GetShaderString() const;

  int backdrop_location() const { return backdrop_location_; }
  int original_backdrop_location() const { return original_backdrop_location_; }
  int backdrop_rect_location() const { return backdrop_rect_location_; }
  int sampler_location() const { return sampler_location_; }
  int fragment_tex_transform_location() const { return fragment_tex_transform_location_; }
  int color_location() const { return color_location_; }
  int mask_sampler_location() const { return mask_sampler_location_; }
  int mask_tex_coord_scale_location() const { return mask_tex_coord_scale_location_; }
  int mask_tex_coord_offset_location() const { return mask_tex_coord_offset_location_; }
  int color_matrix_location() const { return color_matrix_location_; }
  int color_offset_location() const { return color_offset_location_; }
  int alpha_location() const { return alpha_location_; }
  int background_color_location() const { return background_color_location_; }
  int tex_clamp_rect_location() const { return tex_clamp_rect_location_; }
  int output_color_matrix_location() const { return output_color_matrix_location_; }
  int tint_color_matrix_location() const { return tint_color_matrix_location_; }
  int y_texture_location() const { return y_texture_location_; }
  int u_texture_location() const { return u_texture_location_; }
  int v_texture_location() const { return v_texture_location_; }
  int uv_texture_location() const { return uv_texture_location_; }
  int a_texture_location() const { return a_texture_location_; }
  int ya_clamp_rect_location() const { return ya_clamp_rect_location_; }
  int uv_clamp_rect_location() const { return uv_clamp_rect_location_; }
  int rounded_corner_rect_location() const { return rounded_corner_rect_location_; }
  int rounded_corner_radius_location() const { return rounded_corner_radius_location_; }
  int resource_multiplier_location() const { return resource_multiplier_location_; }
  int resource_offset_location() const { return resource_offset_location_; }

 protected:
  // The declarations and `main`, without the headers GetShaderString adds.
  virtual std::string GetShaderSource() const;

 private:
  friend class Program;

  // The blend functions and ApplyBlendMode.
  std::string GetBlendFunctions() const;
  // ApplyRoundedCorner and its helpers.
  std::string GetRoundedCornerFunctions() const;
  // What the shader writes its colour to.
  const char* FragColor() const;

  AAMode aa_mode_ = kNoAA;
  bool has_varying_alpha_ = false;
  PremultipliedAlphaMode premultiply_alpha_mode_ = kPremultipliedAlpha;
  FragColorMode frag_color_mode_ = kFragColorModeDefault;
  InputColorSource input_color_type_ = kInputColorSourceRGBATexture;
  int backdrop_location_ = -1;
  int original_backdrop_location_ = -1;
  int backdrop_rect_location_ = -1;
  bool has_rgba_fragment_tex_transform_ = false;
  int sampler_location_ = -1;
  int fragment_tex_transform_location_ = -1;
  // Declare `s_texture` as a plain sampler2D whatever the sampler type.
  bool ignore_sampler_type_ = false;
  int color_location_ = -1;
  MaskMode mask_mode_ = kNoMask;
  int mask_sampler_location_ = -1;
  int mask_tex_coord_scale_location_ = -1;
  int mask_tex_coord_offset_location_ = -1;
  bool has_color_matrix_ = false;
  int color_matrix_location_ = -1;
  int color_offset_location_ = -1;
  bool has_uniform_alpha_ = false;
  int alpha_location_ = -1;
  bool has_background_color_ = false;
  int background_color_location_ = -1;
  bool has_tex_clamp_rect_ = false;
  int tex_clamp_rect_location_ = -1;
  TexCoordPrecision tex_coord_precision_ = kTexCoordPrecisionNone;
  SamplerType sampler_type_ = kSamplerTypeNone;
  BlendMode blend_mode_ = kBlendModeNone;
  bool mask_for_background_ = false;
  YUVAlphaTextureMode yuv_alpha_texture_mode_ = kYUVAlphaTextureNone;
  UVTextureMode uv_texture_mode_ = kUVTextureModeUV;
  ColorConversionMode color_conversion_mode_ = kColorConversionModeNone;
  const gfx::ColorTransform* color_transform_ = nullptr;
  bool has_output_color_matrix_ = false;
  int output_color_matrix_location_ = -1;
  bool has_tint_color_matrix_ = false;
  int tint_color_matrix_location_ = -1;
  int y_texture_location_ = -1;
  int u_texture_location_ = -1;
  int v_texture_location_ = -1;
  int uv_texture_location_ = -1;
  int a_texture_location_ = -1;
  int ya_clamp_rect_location_ = -1;
  int uv_clamp_rect_location_ = -1;
  bool has_rounded_corner_ = false;
  int rounded_corner_rect_location_ = -1;
  int rounded_corner_radius_location_ = -1;
  int resource_multiplier_location_ = -1;
  int resource_offset_location_ = -1;
  // Written in GLSL ES 3.00 with an output that supports every advanced blend equation.
  bool uses_advanced_blend_equation_ = false;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SHADER_H_
