/*
 * Writes the GLSL of a vertex stage from a set of mode fields, binds the uniforms it uses, and
 * decides when texture coordinates need high precision. Init and GetShaderString read the same
 * fields: one lists uniform names for binding, the other declares and uses them. The fields
 * therefore have to be final before either runs, and a change to a uniform's name or condition
 * belongs in both. The precision choice is separate and shares only a threshold cache held by the
 * caller.
 */
#include "loom/service/display/gl/gl_renderer_shader.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "loom/service/display/gl/gl_renderer_shader_uniforms.h"
#include "platform/gfx/geometry/point.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

namespace {

// A cached 0 means the driver has not been asked yet. The stored value is a power of two and so
// never 0, which keeps later calls from querying again.
TexCoordPrecision PrecisionFor(gpu::gles2::GLES2Interface* gl, int* highp_threshold_cache,
                               int highp_threshold_min, int x, int y) {
  if (*highp_threshold_cache == 0) {
    // Presets stand in when the query leaves its outputs untouched.
    GLint range[2] = {14, 14};
    // With 10 bits the threshold is 1 << 10 = 1024: a coordinate of 1024 stays at medium precision
    // and 1025 needs high, unless highp_threshold_min is larger.
    GLint precision = 10;
    gl->GetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_MEDIUM_FLOAT, range, &precision);
    *highp_threshold_cache = 1 << (precision & 31);
  }
  const int threshold = std::max(highp_threshold_min, *highp_threshold_cache);
  return x > threshold || y > threshold ? kTexCoordPrecisionHigh : kTexCoordPrecisionMedium;
}

}  // namespace

TexCoordPrecision TexCoordPrecisionRequired(gpu::gles2::GLES2Interface* gl,
                                            int* highp_threshold_cache, int highp_threshold_min,
                                            const gfx::Point& max_coordinate) {
  return PrecisionFor(gl, highp_threshold_cache, highp_threshold_min, max_coordinate.x(),
                      max_coordinate.y());
}

TexCoordPrecision TexCoordPrecisionRequired(gpu::gles2::GLES2Interface* gl,
                                            int* highp_threshold_cache, int highp_threshold_min,
                                            const gfx::Size& max_size) {
  return PrecisionFor(gl, highp_threshold_cache, highp_threshold_min, max_size.width(),
                      max_size.height());
}

VertexShader::VertexShader() = default;

// Collects name and member pairs, then binds them in one go. The order of the pushes matters, as
// locations are handed out from *next_location, which the fragment stage continues from. A uniform
// that is not listed keeps its location of -1.
void VertexShader::Init(gpu::gles2::GLES2Interface* gl, unsigned program, int* next_location) {
  std::vector<UniformBinding> uniforms;
  // With has_vertex_quad_ the transform, matrix and opacity arrive as attributes, so the uniforms
  // of the same purpose are left out here and below.
  if (!has_vertex_quad_ && (tex_coord_transform_ == kTexCoordTransformVec4 ||
                            tex_coord_transform_ == kTexCoordTransformTranslatedVec4)) {
    uniforms.push_back({"vertexTexTransform", &vertex_tex_transform_location_});
  } else if (tex_coord_transform_ == kTexCoordTransformMatrix) {
    uniforms.push_back({"texMatrix", &tex_matrix_location_});
  }
  if (is_ya_uv_) {
    uniforms.push_back({"yaTexScale", &ya_tex_scale_location_});
    uniforms.push_back({"yaTexOffset", &ya_tex_offset_location_});
    uniforms.push_back({"uvTexScale", &uv_tex_scale_location_});
    uniforms.push_back({"uvTexOffset", &uv_tex_offset_location_});
  }
  if (!has_vertex_color_ && !has_vertex_quad_) uniforms.push_back({"matrix", &matrix_location_});
  if (has_vertex_opacity_ && !has_vertex_quad_) {
    uniforms.push_back({"opacity", &vertex_opacity_location_});
  }
  if (aa_mode_ == kUseAA) {
    uniforms.push_back({"viewport", &viewport_location_});
    uniforms.push_back({"edge", &edge_location_});
  }
  if (position_source_ == kPositionSourceAttributeIndexedUniform)
    uniforms.push_back({"quad", &quad_location_});
  BindUniforms(gl, program, next_location, uniforms);
}

// Builds declarations in head and statements in main side by side and joins them at the end, so
// each feature can add to both at once. The version directive starts head because GLSL allows only
// comments and white space before it.
std::string VertexShader::GetShaderString() const {
  // The body keeps GLSL ES 1.00's words; in 3.00 they name the stage's inputs and outputs.
  std::string head = uses_advanced_blend_equation_ ? "#version 300 es\n"
                                                     "#define attribute in\n"
                                                     "#define varying out\n"
                                                   : "";
  head += "#define TexCoordPrecision highp\n";
  std::string main = "void main() {\n";

  if (use_uniform_arrays_) head += "#define NUM_QUADS 9\n";
  if (!has_vertex_quad_ && (use_uniform_arrays_ || has_vertex_opacity_ ||
                            position_source_ == kPositionSourceAttributeIndexedUniform)) {
    // a_index counts vertices across the whole batch, four to a quad: vertex 6 gives quad_index 1
    // and vertex_index 6. Nine quads use indices 0 to 35.
    head += "attribute float a_index;\n";
    main += "  int vertex_index = int(a_index);\n";
    if (use_uniform_arrays_) main += "  int quad_index = int(a_index * 0.25);\n";
  }

  head += "attribute TexCoordPrecision vec4 a_position;\n";
  if (position_source_ == kPositionSourceAttribute) {
    main += "  vec4 pos = a_position;\n";
  } else {
    head += "uniform TexCoordPrecision vec2 quad[4];\n";
    // Only z and w come from the attribute. quad has four entries, so a_index has to stay within 0
    // to 3 with this position source.
    main += "  vec4 pos = vec4(quad[vertex_index], a_position.z, a_position.w);\n";
  }

  // Per-vertex matrices take precedence over the uniform array, and the array over the single
  // matrix. Init leaves the matrix uniform out under the same first condition.
  if (has_vertex_color_ || has_vertex_quad_) {
    head += "attribute mat4 a_matrix;\n";
    main += "  gl_Position = a_matrix * pos;\n";
  } else if (use_uniform_arrays_) {
    head += "uniform mat4 matrix[NUM_QUADS];\n";
    main += "  gl_Position = matrix[quad_index] * pos;\n";
  } else {
    head += "uniform mat4 matrix;\n";
    main += "  gl_Position = matrix * pos;\n";
  }
  if (has_vertex_color_) {
    head += "attribute vec4 a_color;\n";
    head += "varying vec4 v_color;\n";
    main += "  v_color = a_color;\n";
  }

  if (aa_mode_ == kUseAA) {
    head += "uniform TexCoordPrecision vec3 edge[8];\n";
    head += "uniform vec4 viewport;\n";
    head += "varying TexCoordPrecision vec4 edge_dist[2];  // 8 edge distances.\n";
    // Needs gl_Position, so it follows the matrix step. The division by w gives -1 to 1, which is
    // mapped to 0 to 1 and then to the viewport: for a viewport of (10, 20, 200, 100), the centre
    // lands on (110, 70).
    main += "  vec2 ndc_pos = 0.5 * (1.0 + gl_Position.xy / gl_Position.w);\n";
    main += "  vec3 screen_pos = vec3(viewport.xy + viewport.zw * ndc_pos, 1.0);\n";
    main += "  edge_dist[0] = vec4(dot(edge[0], screen_pos), dot(edge[1], screen_pos),\n";
    main += "                      dot(edge[2], screen_pos), dot(edge[3], screen_pos)) *\n";
    // A varying scaled by w and later multiplied by gl_FragCoord.w interpolates linearly on
    // screen, as a distance in window space has to. Without the factor, perspective would bend the
    // distances.
    main += "                 gl_Position.w;\n";
    main += "  edge_dist[1] = vec4(dot(edge[4], screen_pos), dot(edge[5], screen_pos),\n";
    main += "                      dot(edge[6], screen_pos), dot(edge[7], screen_pos)) *\n";
    main += "                 gl_Position.w;\n";
  }

  if (tex_coord_source_ != kTexCoordSourceNone) {
    if (is_ya_uv_) {
      head += "varying TexCoordPrecision vec2 v_uvTexCoord;\n";
      head += "varying TexCoordPrecision vec2 v_yaTexCoord;\n";
    } else {
      head += "varying TexCoordPrecision vec2 v_texCoord;\n";
    }
    if (tex_coord_source_ == kTexCoordSourcePosition) {
      // Takes the position before the matrix is applied, so the coordinates follow the quad's own
      // space and not where it lands on screen.
      main += "  TexCoordPrecision vec2 texCoord = pos.xy;\n";
    } else {
      head += "attribute TexCoordPrecision vec2 a_texCoord;\n";
      main += "  TexCoordPrecision vec2 texCoord = a_texCoord;\n";
    }
    switch (tex_coord_transform_) {
      case kTexCoordTransformNone:
        break;
      case kTexCoordTransformTranslatedVec4:
        // Moves a quad centred on the origin to start at 0: -0.5 becomes 0 and 0.5 becomes 1. The
        // fall-through then applies the same scale and offset as the plain vec4 case.
        main += "  texCoord = texCoord + vec2(0.5);\n";
        [[fallthrough]];
      case kTexCoordTransformVec4:
        if (has_vertex_quad_) {
          head += "attribute TexCoordPrecision vec4 a_texTransform;\n";
          main += "  TexCoordPrecision vec4 texTrans = a_texTransform;\n";
        } else if (use_uniform_arrays_) {
          head += "uniform TexCoordPrecision vec4 vertexTexTransform[NUM_QUADS];\n";
          main += "  TexCoordPrecision vec4 texTrans = vertexTexTransform[quad_index];\n";
        } else {
          head += "uniform TexCoordPrecision vec4 vertexTexTransform;\n";
          main += "  TexCoordPrecision vec4 texTrans = vertexTexTransform;\n";
        }
        // zw scales and xy offsets, in that order: a transform of (0.25, 0, 0.5, 1) takes (1, 1)
        // to (0.75, 1).
        main += "  texCoord = texCoord * texTrans.zw + texTrans.xy;\n";
        break;
      case kTexCoordTransformMatrix:
        head += "uniform TexCoordPrecision mat4 texMatrix;\n";
        main += "  texCoord = (texMatrix * vec4(texCoord.xy, 0.0, 1.0)).xy;\n";
        break;
    }
    if (is_ya_uv_) {
      head += "uniform TexCoordPrecision vec2 uvTexOffset;\n";
      head += "uniform TexCoordPrecision vec2 uvTexScale;\n";
      head += "uniform TexCoordPrecision vec2 yaTexOffset;\n";
      head += "uniform TexCoordPrecision vec2 yaTexScale;\n";
      // Both pairs start from the one transformed coordinate, so planes of different size or
      // placement can be sampled by a single quad.
      main += "  v_yaTexCoord = texCoord * yaTexScale + yaTexOffset;\n";
      main += "  v_uvTexCoord = texCoord * uvTexScale + uvTexOffset;\n";
    } else {
      main += "  v_texCoord = texCoord;\n";
    }
  }

  // The attribute form needs no vertex_index, which is not declared when has_vertex_quad_ is set.
  if (has_vertex_opacity_ && has_vertex_quad_) {
    head += "varying float v_alpha;\n";
    head += "attribute float a_opacity;\n";
    main += "  v_alpha = a_opacity;\n";
  } else if (has_vertex_opacity_) {
    head += "varying float v_alpha;\n";
    // One opacity per corner. The array form has 9 * 4 = 36 entries, matching a vertex_index that
    // runs across the whole batch.
    head += use_uniform_arrays_ ? "uniform float opacity[NUM_QUADS * 4];\n"
                                : "uniform float opacity[4];\n";
    main += "  v_alpha = opacity[vertex_index];\n";
  }

  main += "}\n";
  return head + main;
}

}  // namespace loom
