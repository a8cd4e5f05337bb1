/*
 * Turns a ProgramKey into a linked GL program. The key is first translated into settings on the
 * vertex and fragment shader objects, which then produce the GLSL text that the binding compiles.
 * The shaders' own Init runs between creating the program and linking it. A failure on the way
 * returns early and leaves initialized() false, so callers can tell by that flag.
 */
#include "loom/service/display/gl/gl_renderer_program.h"

#include "platform/frame/context/context_provider.h"

namespace loom {

Program::Program() = default;

Program::~Program() = default;

// The shaders are described before the context is checked, so their settings match the key even
// when no GL object gets made.
void Program::Initialize(ContextProvider* context_provider, const ProgramKey& key) {
  DescribeShaders(key);
  gpu::gles2::GLES2Interface* gl = context_provider->ContextGL();
  if (binding_.IsContextLost(gl)) return;
  if (!binding_.Init(gl, vertex_shader_.GetShaderString(), fragment_shader_.GetShaderString()))
    return;
  // Both shaders work through the same counter, vertex shader first, so the fragment shader
  // carries on from where the other left it.
  int next_location = 0;
  vertex_shader_.Init(gl, binding_.program(), &next_location);
  fragment_shader_.Init(gl, binding_.program(), &next_location);
  if (binding_.Link(gl)) binding_.initialized_ = true;
}

// Works in three steps: settings common to all kinds, then those of the program type, then the
// override for blending in the shader. It writes only what a type needs and resets nothing, so it
// relies on shader objects that still hold their defaults.
void Program::DescribeShaders(const ProgramKey& key) {
  VertexShader& v = vertex_shader_;
  FragmentShader& f = fragment_shader_;
  v.aa_mode_ = key.aa_mode();
  f.aa_mode_ = key.aa_mode();
  f.blend_mode_ = key.blend_mode();
  f.tex_coord_precision_ = key.precision();
  f.sampler_type_ = key.sampler();
  f.premultiply_alpha_mode_ = key.premultiplied_alpha();
  f.mask_mode_ = key.mask_mode();
  f.mask_for_background_ = key.mask_for_background();
  f.color_conversion_mode_ = key.color_conversion_mode();
  f.color_transform_ = key.color_transform();
  f.has_output_color_matrix_ = key.has_output_color_matrix();
  f.has_tint_color_matrix_ = key.has_tint_color_matrix();
  f.has_rounded_corner_ = key.has_rounded_corner();
  // Both halves of a program share one GLSL version.
  v.uses_advanced_blend_equation_ = key.has_advanced_blend_equation();
  f.uses_advanced_blend_equation_ = key.has_advanced_blend_equation();

  switch (key.type()) {
    case kProgramTypeDebugBorder:
      f.input_color_type_ = FragmentShader::kInputColorSourceUniform;
      f.frag_color_mode_ = FragmentShader::kFragColorModeDefault;
      break;
    case kProgramTypeSolidColor:
      // With a colour per vertex, the fragment shader takes it as a varying instead of a uniform,
      // and the position keeps its default source. The early break skips the indexed-uniform setup
      // below.
      if (key.has_vertex_color()) {
        v.has_vertex_color_ = true;
        f.input_color_type_ = FragmentShader::kInputColorSourceVarying;
        f.frag_color_mode_ = FragmentShader::kFragColorModeDefault;
        break;
      }
      v.position_source_ = VertexShader::kPositionSourceAttributeIndexedUniform;
      f.input_color_type_ = FragmentShader::kInputColorSourceUniform;
      f.frag_color_mode_ = FragmentShader::kFragColorModeDefault;
      break;
    case kProgramTypeTile:
      v.position_source_ = VertexShader::kPositionSourceAttributeIndexedUniform;
      v.tex_coord_source_ = VertexShader::kTexCoordSourceAttribute;
      v.tex_coord_transform_ = VertexShader::kTexCoordTransformVec4;
      f.has_tex_clamp_rect_ = key.has_tex_clamp_rect();
      // An opaque tile needs no alpha uniform. Any other tile gets one, whether or not it is
      // anti-aliased.
      if (key.is_opaque()) {
        f.frag_color_mode_ = FragmentShader::kFragColorModeOpaque;
      } else {
        // With AA the edges fade through alpha, so blending stays on the default output.
        f.frag_color_mode_ = key.aa_mode() == kNoAA ? FragmentShader::kFragColorModeApplyBlendMode
                                                    : FragmentShader::kFragColorModeDefault;
        f.has_uniform_alpha_ = true;
      }
      // Replaces the attribute source chosen above: an anti-aliased tile derives its texture
      // coordinates from the position, and the fragment shader gets a texture transform of its
      // own. A translucent tile with AA thus ends up with the default colour output, a uniform
      // alpha and position-based coordinates.
      if (key.aa_mode() == kUseAA) {
        v.tex_coord_source_ = VertexShader::kTexCoordSourcePosition;
        f.has_rgba_fragment_tex_transform_ = true;
      }
      break;
    case kProgramTypeTexture:
      v.tex_coord_source_ = VertexShader::kTexCoordSourceAttribute;
      v.tex_coord_transform_ = VertexShader::kTexCoordTransformVec4;
      v.has_vertex_opacity_ = true;
      // Uniform arrays are used only when the key asks for neither a clamp rect nor a vertex quad;
      // either one turns them off.
      v.use_uniform_arrays_ = !key.has_tex_clamp_rect() && !key.has_vertex_quad();
      v.has_vertex_quad_ = key.has_vertex_quad();
      f.has_varying_alpha_ = true;
      f.has_background_color_ = key.has_background_color();
      f.has_tex_clamp_rect_ = key.has_tex_clamp_rect();
      break;
    case kProgramTypeRenderPass:
      // With AA the corners come from indexed uniforms and the texture coordinates from the
      // position. Without it, coordinates are an attribute, and opacity is also supplied per
      // vertex through the uniform-array path.
      if (key.aa_mode() == kUseAA) {
        v.position_source_ = VertexShader::kPositionSourceAttributeIndexedUniform;
        v.tex_coord_source_ = VertexShader::kTexCoordSourcePosition;
        v.tex_coord_transform_ = VertexShader::kTexCoordTransformTranslatedVec4;
      } else {
        v.tex_coord_source_ = VertexShader::kTexCoordSourceAttribute;
        v.tex_coord_transform_ = VertexShader::kTexCoordTransformVec4;
        v.has_vertex_opacity_ = true;
        v.use_uniform_arrays_ = true;
      }
      f.frag_color_mode_ = FragmentShader::kFragColorModeApplyBlendMode;
      // At full opacity the alpha uniform is left out, so code that sets uniforms must not count
      // on it being there.
      f.has_uniform_alpha_ = !key.at_full_opacity();
      f.has_color_matrix_ = key.has_color_matrix();
      // Backings are rounded up past the pass's content, and the anti-aliasing margin reaches
      // beyond it: sampling stays within the content.
      f.has_tex_clamp_rect_ = key.has_tex_clamp_rect();
      // The pass's own texture is always 2D; the sampler type is the mask's.
      if (key.mask_mode() == kHasMask) f.ignore_sampler_type_ = true;
      break;
    // The one type here whose texture coordinates go through a full matrix rather than a vec4.
    case kProgramTypeVideoStream:
      v.tex_coord_source_ = VertexShader::kTexCoordSourceAttribute;
      v.tex_coord_transform_ = VertexShader::kTexCoordTransformMatrix;
      break;
    // The colour is put together from the YUV textures; the key says how alpha and UV are stored
    // in them.
    case kProgramTypeYUVVideo:
      v.tex_coord_source_ = VertexShader::kTexCoordSourceAttribute;
      v.is_ya_uv_ = true;
      f.input_color_type_ = FragmentShader::kInputColorSourceYUVTextures;
      f.has_uniform_alpha_ = true;
      f.yuv_alpha_texture_mode_ = key.yuv_alpha_texture_mode();
      f.uv_texture_mode_ = key.uv_texture_mode();
      break;
  }
  // A draw that blends in its shader writes the blended colour, whatever its quad's kind.
  if (key.blend_mode() != kBlendModeNone)
    f.frag_color_mode_ = FragmentShader::kFragColorModeApplyBlendMode;
}

}  // namespace loom
