/*
 * Assembles the fragment shader from the option fields of FragmentShader and lists the uniforms
 * that go with it. GetShaderString writes the version line, macros and extensions, adds the
 * rounded corner and blend functions if needed, and ends with GetShaderSource, which builds the
 * declarations and main side by side. In main a single variable, texColor, passes through
 * sampling, colour conversion, matrices and coverage before it is written out. Init tests the same
 * option fields to collect uniform names and location fields, so the options must be settled
 * before either runs and must not change between them.
 */
#include <string>
#include <vector>

#include "loom/service/display/gl/gl_renderer_shader.h"
#include "loom/service/display/gl/gl_renderer_shader_uniforms.h"
#include "platform/gfx/color_transform.h"

namespace loom {

FragmentShader::FragmentShader() = default;

FragmentShader::~FragmentShader() = default;

// The strings here have to match the uniform names in the generated GLSL letter for letter, and
// the conditions have to follow those in GetShaderSource and GetBlendFunctions. Adding a uniform
// means editing both sides.
void FragmentShader::Init(gpu::gles2::GLES2Interface* gl, unsigned program, int* next_location) {
  std::vector<UniformBinding> uniforms;
  // GetBlendFunctions declares all three for any blend mode, although s_originalBackdropTexture is
  // sampled only with mask_for_background_.
  if (blend_mode_ != kBlendModeNone) {
    uniforms.push_back({"s_backdropTexture", &backdrop_location_});
    uniforms.push_back({"s_originalBackdropTexture", &original_backdrop_location_});
    uniforms.push_back({"backdropRect", &backdrop_rect_location_});
  }
  if (mask_mode_ == kHasMask) {
    uniforms.push_back({"s_mask", &mask_sampler_location_});
    uniforms.push_back({"maskTexCoordScale", &mask_tex_coord_scale_location_});
    uniforms.push_back({"maskTexCoordOffset", &mask_tex_coord_offset_location_});
  }
  if (has_color_matrix_) {
    uniforms.push_back({"colorMatrix", &color_matrix_location_});
    uniforms.push_back({"colorOffset", &color_offset_location_});
  }
  if (has_uniform_alpha_) uniforms.push_back({"alpha", &alpha_location_});
  if (has_background_color_) uniforms.push_back({"background_color", &background_color_location_});
  if (has_tex_clamp_rect_) uniforms.push_back({"tex_clamp_rect", &tex_clamp_rect_location_});
  switch (input_color_type_) {
    case kInputColorSourceUniform:
      uniforms.push_back({"color", &color_location_});
      break;
    // The colour arrives as the varying v_color, so there is no uniform to look up.
    case kInputColorSourceVarying:
      break;
    case kInputColorSourceYUVTextures:
      uniforms.push_back({"y_texture", &y_texture_location_});
      // One texture holding both chroma channels, or one texture for each; the shader text
      // branches on the same test.
      if (uv_texture_mode_ == kUVTextureModeUV) {
        uniforms.push_back({"uv_texture", &uv_texture_location_});
      } else {
        uniforms.push_back({"u_texture", &u_texture_location_});
        uniforms.push_back({"v_texture", &v_texture_location_});
      }
      if (yuv_alpha_texture_mode_ == kYUVHasAlphaTexture)
        uniforms.push_back({"a_texture", &a_texture_location_});
      uniforms.push_back({"ya_clamp_rect", &ya_clamp_rect_location_});
      uniforms.push_back({"uv_clamp_rect", &uv_clamp_rect_location_});
      uniforms.push_back({"resource_multiplier", &resource_multiplier_location_});
      uniforms.push_back({"resource_offset", &resource_offset_location_});
      break;
    case kInputColorSourceRGBATexture:
      uniforms.push_back({"s_texture", &sampler_location_});
      if (has_rgba_fragment_tex_transform_)
        uniforms.push_back({"fragmentTexTransform", &fragment_tex_transform_location_});
      break;
  }
  if (has_output_color_matrix_)
    uniforms.push_back({"output_color_matrix", &output_color_matrix_location_});
  if (has_tint_color_matrix_)
    uniforms.push_back({"tint_color_matrix", &tint_color_matrix_location_});
  if (has_rounded_corner_) {
    uniforms.push_back({"roundedCornerRect", &rounded_corner_rect_location_});
    uniforms.push_back({"roundedCornerRadius", &rounded_corner_radius_location_});
  }
  BindUniforms(gl, program, next_location, uniforms);
}

namespace {

// A GLSL ES 3.00 shader keeps the body's 1.00 words for its inputs and lookups; its output
// declares the equations it may be blended with.
constexpr char kAdvancedBlendHeader[] =
    "#version 300 es\n"
    "#extension GL_KHR_blend_equation_advanced : require\n"
    "#define varying in\n"
    "#define texture2D texture\n";
constexpr char kAdvancedBlendOutput[] =
    "layout(blend_support_all_equations) out;\n"
    "layout(location = 0) out vec4 fragColor;\n";
// "enable" merely warns about an unsupported extension where "require" would fail the compile, so
// a driver that offers just one of the two still accepts the shader.
constexpr char kExternalImageExtensions[] =
    "#extension GL_OES_EGL_image_external : enable\n"
    "#extension GL_NV_EGL_stream_consumer_external : enable\n";
// The extension above covers GLSL ES 1.00 only; samplerExternalOES in a 3.00 shader needs this
// one.
constexpr char kExternalImageExtensionES3[] =
    "#extension GL_OES_EGL_image_external_essl3 : enable\n";

}  // namespace

// GLSL ES 3.00 has no gl_FragColor, so the output declared in kAdvancedBlendOutput takes its
// place. Code that writes the result should go through this method to work in both versions.
const char* FragmentShader::FragColor() const {
  return uses_advanced_blend_equation_ ? "fragColor" : "gl_FragColor";
}

// The order of the parts matters. The version directive must open the shader, #extension lines
// must come before any ordinary GLSL, the macros must exist before the declarations that use them,
// and the helper functions must precede main.
std::string FragmentShader::GetShaderString() const {
  std::string s = uses_advanced_blend_equation_ ? kAdvancedBlendHeader : "";
  s += "#define LutLookup texture2D\n";
  TexCoordPrecision precision = tex_coord_precision_;
  // The AA varyings are declared with the texture-coordinate precision.
  if (precision == kTexCoordPrecisionNone && aa_mode_ == kUseAA)
    precision = kTexCoordPrecisionMedium;
  switch (precision) {
    case kTexCoordPrecisionHigh:
      s += "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
           "  #define TexCoordPrecision highp\n"
           "#else\n"
           "  #define TexCoordPrecision mediump\n"
           "#endif\n";
      break;
    case kTexCoordPrecisionMedium:
      s += "#define TexCoordPrecision mediump\n";
      break;
    // TexCoordPrecision stays undefined here, so this value fits only shaders without texture
    // coordinates, such as a plain colour without antialiasing.
    case kTexCoordPrecisionNone:
      break;
  }
  switch (sampler_type_) {
    case kSamplerType2D:
      s += "#define SamplerType sampler2D\n"
           "#define TextureLookup texture2D\n";
      break;
    case kSamplerType2DRect:
      s += "#extension GL_ARB_texture_rectangle : require\n"
           "#define SamplerType sampler2DRect\n"
           "#define TextureLookup texture2DRect\n";
      break;
    case kSamplerTypeExternalOES:
      s += uses_advanced_blend_equation_ ? kExternalImageExtensionES3 : kExternalImageExtensions;
      s += "#define SamplerType samplerExternalOES\n"
           "#define TextureLookup texture2D\n";
      break;
    // SamplerType and TextureLookup stay undefined, so a mask or a YUV input cannot be combined
    // with this value.
    case kSamplerTypeNone:
      break;
  }
  if (has_rounded_corner_) s += GetRoundedCornerFunctions();
  if (blend_mode_ != kBlendModeNone) s += GetBlendFunctions();
  return s + GetShaderSource();
}

// Each option adds its declarations to head and its statements to main, and the two are joined at
// the end. The order of the blocks below is therefore the order in which the colour is processed.
std::string FragmentShader::GetShaderSource() const {
  std::string head = "precision mediump float;\n";
  // Goes after the precision statement because fragColor is a float vector and fragment shaders
  // have no default float precision.
  if (uses_advanced_blend_equation_) head += kAdvancedBlendOutput;
  std::string main = "void main() {\n";

  switch (input_color_type_) {
    case kInputColorSourceUniform:
      head += "uniform vec4 color;\n";
      main += "  vec4 texColor = color;\n";
      break;
    case kInputColorSourceVarying:
      head += "varying vec4 v_color;\n";
      main += "  vec4 texColor = v_color;\n";
      break;
    case kInputColorSourceYUVTextures:
      head += "uniform SamplerType y_texture;\n";
      if (uv_texture_mode_ == kUVTextureModeUV) {
        head += "uniform SamplerType uv_texture;\n";
      } else {
        head += "uniform SamplerType u_texture;\n";
        head += "uniform SamplerType v_texture;\n";
      }
      if (yuv_alpha_texture_mode_ == kYUVHasAlphaTexture)
        head += "uniform SamplerType a_texture;\n";
      head += "uniform vec4 ya_clamp_rect;\n";
      head += "uniform vec4 uv_clamp_rect;\n";
      head += "uniform float resource_multiplier;\n";
      head += "uniform float resource_offset;\n";
      head += "varying TexCoordPrecision vec2 v_yaTexCoord;\n";
      head += "varying TexCoordPrecision vec2 v_uvTexCoord;\n";
      // Clamps each coordinate between the rect's xy and zw, which keeps lookups inside that area.
      main += "  vec2 ya_clamped = max(ya_clamp_rect.xy, min(ya_clamp_rect.zw, v_yaTexCoord));\n";
      main += "  vec2 uv_clamped = max(uv_clamp_rect.xy, min(uv_clamp_rect.zw, v_uvTexCoord));\n";
      main += "  vec4 texColor;\n";
      // Alpha starts at 1, so dividing by it in the conversion step below leaves the samples as
      // they are.
      main += "  texColor.w = 1.0;\n";
      main += "  texColor.x = TextureLookup(y_texture, ya_clamped).x;\n";
      if (uv_texture_mode_ == kUVTextureModeUV) {
        main += "  texColor.yz = TextureLookup(uv_texture, uv_clamped).xy;\n";
      } else {
        main += "  texColor.y = TextureLookup(u_texture, uv_clamped).x;\n";
        main += "  texColor.z = TextureLookup(v_texture, uv_clamped).x;\n";
      }
      // Offset first, then scale: with an offset of 0.25 and a multiplier of 2, a sample of 0.75
      // becomes 1.0, whereas the reverse order would give 1.25. The values are still luma and
      // chroma here; DoColorConversion receives them in that form.
      main += "  texColor.xyz -= vec3(resource_offset);\n";
      main += "  texColor.xyz *= resource_multiplier;\n";
      break;
    case kInputColorSourceRGBATexture:
      // ignore_sampler_type_ affects s_texture alone; s_mask is still declared with SamplerType.
      head += ignore_sampler_type_ ? "uniform sampler2D s_texture;\n"
                                   : "uniform SamplerType s_texture;\n";
      head += "varying TexCoordPrecision vec2 v_texCoord;\n";
      // Clamping before the transform confines the result to the area from xy to xy + zw. With an
      // x offset of 0.5 and a scale of 0.25, a coordinate of 1.5 is cut to 1 and lands on 0.75.
      if (has_rgba_fragment_tex_transform_) {
        head += "uniform TexCoordPrecision vec4 fragmentTexTransform;\n";
        main += "  TexCoordPrecision vec2 texCoord =\n";
        main += "      clamp(v_texCoord, 0.0, 1.0) * fragmentTexTransform.zw +\n";
        main += "      fragmentTexTransform.xy;\n";
        main += "  vec4 texColor = TextureLookup(s_texture, texCoord);\n";
      } else {
        main += "  TexCoordPrecision vec2 texCoord = v_texCoord;\n";
        if (has_tex_clamp_rect_) {
          head += "uniform vec4 tex_clamp_rect;\n";
          main += "  texCoord = max(tex_clamp_rect.xy, min(tex_clamp_rect.zw, texCoord));\n";
        }
        main += ignore_sampler_type_ ? "  vec4 texColor = texture2D(s_texture, texCoord);\n"
                                     : "  vec4 texColor = TextureLookup(s_texture, texCoord);\n";
      }
      break;
  }

  // Both branches leave texColor premultiplied, which the later steps rely on. The transform runs
  // on unpremultiplied colour, so premultiplied input is divided by its alpha first, with zero
  // alpha skipped to avoid dividing by zero. Without a color_transform_ the conversion is left out
  // and only the alpha multiplication may remain.
  if (color_conversion_mode_ == kColorConversionModeShader && color_transform_) {
    head += color_transform_->GetShaderSource();
    if (premultiply_alpha_mode_ == kPremultipliedAlpha)
      main += "  if (texColor.a > 0.0) texColor.rgb /= texColor.a;\n";
    main += "  texColor.rgb = DoColorConversion(texColor.xyz);\n";
    main += "  texColor.rgb *= texColor.a;\n";
  } else if (premultiply_alpha_mode_ == kNonPremultipliedAlpha) {
    main += "  texColor.rgb *= texColor.a;\n";
  }

  // The matrix acts on unpremultiplied colour, so (0.2, 0.1, 0, 0.5) enters it as (0.4, 0.2, 0,
  // 0.5). The tiny minimum alpha keeps the division defined for transparent pixels, which the
  // offset may still turn visible. Multiplying by the new alpha restores premultiplication, and
  // the clamp removes values the matrix pushed out of range.
  if (has_color_matrix_) {
    head += "uniform mat4 colorMatrix;\n";
    head += "uniform vec4 colorOffset;\n";
    main += "  float nonZeroAlpha = max(texColor.a, 0.00001);\n";
    main += "  texColor = vec4(texColor.rgb / nonZeroAlpha, nonZeroAlpha);\n";
    main += "  texColor = colorMatrix * texColor + colorOffset;\n";
    main += "  texColor.rgb *= texColor.a;\n";
    main += "  texColor = clamp(texColor, 0.0, 1.0);\n";
  }

  // Uses v_texCoord, which is declared only for RGBA texture input, so a mask needs that input
  // type. The lookup starts from the raw varying, not from the clamped or transformed texCoord.
  if (mask_mode_ == kHasMask) {
    head += "uniform SamplerType s_mask;\n";
    head += "uniform vec2 maskTexCoordScale;\n";
    head += "uniform vec2 maskTexCoordOffset;\n";
    main += "  TexCoordPrecision vec2 maskTexCoord =\n";
    main += "      vec2(maskTexCoordOffset.x + v_texCoord.x * maskTexCoordScale.x,\n";
    main += "           maskTexCoordOffset.y + v_texCoord.y * maskTexCoordScale.y);\n";
    main += "  vec4 maskColor = TextureLookup(s_mask, maskTexCoord);\n";
  }

  // Reduces the eight distances to the smallest in three steps: four pairs, two pairs, then one.
  // Scaling by gl_FragCoord.w, the reciprocal of clip-space w, comes before the clamp, so a scaled
  // distance of 0.25 gives a quarter coverage and 3 gives full coverage.
  if (aa_mode_ == kUseAA) {
    head += "varying TexCoordPrecision vec4 edge_dist[2];  // 8 edge distances.\n";
    main += "  vec4 d4 = min(edge_dist[0], edge_dist[1]);\n";
    main += "  vec2 d2 = min(d4.xz, d4.yw);\n";
    main += "  float aa = clamp(gl_FragCoord.w * min(d2.x, d2.y), 0.0, 1.0);\n";
  }

  // Puts the colour behind the premultiplied texColor: an alpha of 0.25 lets three quarters of the
  // background through. It happens before the coverage factors, so antialiasing, mask and opacity
  // fade the background too.
  if (has_background_color_) {
    head += "uniform vec4 background_color;\n";
    main += "  texColor += background_color * (1.0 - texColor.a);\n";
  }

  if (has_output_color_matrix_) {
    head += "uniform mat4 output_color_matrix;\n";
    main += "  texColor = output_color_matrix * texColor;\n";
  }

  // Applied after the output matrix; swapping the two would change the result, as matrix products
  // do not commute.
  if (has_tint_color_matrix_) {
    head += "uniform mat4 tint_color_matrix;\n";
    main += "  texColor = tint_color_matrix * texColor;\n";
  }

  if (has_uniform_alpha_) head += "uniform float alpha;\n";
  if (has_varying_alpha_) head += "varying float v_alpha;\n";

  // The factors scale all four channels, which keeps the colour premultiplied. The test makes sure
  // that at least one factor follows the assignment.
  if (has_varying_alpha_ || aa_mode_ == kUseAA || has_uniform_alpha_ || mask_mode_ == kHasMask) {
    main += "  texColor = texColor";
    if (has_varying_alpha_) main += " * v_alpha";
    if (has_uniform_alpha_) main += " * alpha";
    if (aa_mode_ == kUseAA) main += " * aa";
    if (mask_mode_ == kHasMask) main += " * maskColor.a";
    if (input_color_type_ == kInputColorSourceYUVTextures &&
        yuv_alpha_texture_mode_ == kYUVHasAlphaTexture) {
      main += " * TextureLookup(a_texture, ya_clamped).x";
    }
    main += ";\n";
  }

  const std::string out = std::string("  ") + FragColor();
  switch (frag_color_mode_) {
    case kFragColorModeDefault:
      main += out + " = texColor;\n";
      break;
    // Overrides alpha only; the factors applied above still darken the rgb values.
    case kFragColorModeOpaque:
      main += out + " = vec4(texColor.rgb, 1.0);\n";
      break;
    // The two-argument call matches the signature GetBlendFunctions writes for
    // mask_for_background_, so that option has to come with a mask. The mask then acts twice: it
    // has already scaled texColor, and here it also picks the backdrop.
    case kFragColorModeApplyBlendMode:
      if (blend_mode_ == kBlendModeNone)
        main += out + " = texColor;\n";
      else if (mask_mode_ == kHasMask && mask_for_background_)
        main += out + " = ApplyBlendMode(texColor, maskColor.w);\n";
      else
        main += out + " = ApplyBlendMode(texColor);\n";
      break;
  }

  // Comes last and reads the output back, so the corners cut the finished colour, including the
  // blended backdrop and the alpha forced to 1 by the opaque mode.
  if (has_rounded_corner_) main += out + " = ApplyRoundedCorner(" + FragColor() + ");\n";

  main += "}\n";
  return head + main;
}

}  // namespace loom
