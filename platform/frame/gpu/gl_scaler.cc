#include "platform/frame/gpu/gl_scaler.h"

#include "platform/frame/context/context_provider.h"
#include "platform/frame/gpu/gl_pass.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

namespace {

enum Location : GLint {
  kSource = 0,
  kSourceSize = 1,
  kOutputOrigin = 2,
  kOutputHeight = 3,
  kScale = 4,
  kSourceOffset = 5,
  kFlags = 6,
};

constexpr char kFragmentSource[] = R"(#version 300 es
precision highp float;
uniform sampler2D u_source;
uniform vec2 u_source_size;
uniform vec2 u_output_origin;
uniform float u_output_height;
uniform vec2 u_scale;
uniform vec2 u_source_offset;
// x: flipped source, y: output top-down, z: swap red and blue.
uniform ivec3 u_flags;
out vec4 o_color;
void main() {
  vec2 p = gl_FragCoord.xy;
  if (u_flags.y == 0) p.y = u_output_height - p.y;
  vec2 s = (u_output_origin + p) * u_scale + u_source_offset;
  if (u_flags.x != 0) s.y = u_source_size.y - s.y;
  vec4 color = texture(u_source, s / u_source_size);
  o_color = u_flags.z != 0 ? color.bgra : color;
}
)";

void BindLocations(gpu::gles2::GLES2Interface* gl, uint32_t program) {
  gl->BindUniformLocationTALVENOR(program, kSource, "u_source");
  gl->BindUniformLocationTALVENOR(program, kSourceSize, "u_source_size");
  gl->BindUniformLocationTALVENOR(program, kOutputOrigin, "u_output_origin");
  gl->BindUniformLocationTALVENOR(program, kOutputHeight, "u_output_height");
  gl->BindUniformLocationTALVENOR(program, kScale, "u_scale");
  gl->BindUniformLocationTALVENOR(program, kSourceOffset, "u_source_offset");
  gl->BindUniformLocationTALVENOR(program, kFlags, "u_flags");
}

}  // namespace

GLScaler::GLScaler(ContextProvider* context_provider) : context_provider_(context_provider) {}

GLScaler::~GLScaler() = default;

bool GLScaler::Configure(const Parameters& params) {
  configured_ = params.scale_from.x() > 0 && params.scale_from.y() > 0 && params.scale_to.x() > 0 &&
                params.scale_to.y() > 0;
  if (configured_) params_ = params;
  return configured_;
}

bool GLScaler::ParametersAreEquivalent(const Parameters& a, const Parameters& b) {
  return a.scale_from == b.scale_from && a.scale_to == b.scale_to &&
         a.source_color_space == b.source_color_space &&
         a.output_color_space == b.output_color_space && a.quality == b.quality &&
         a.is_flipped_source == b.is_flipped_source && a.flip_output == b.flip_output &&
         a.swizzle[0] == b.swizzle[0] && a.swizzle[1] == b.swizzle[1];
}

bool GLScaler::ScaleToMultipleOutputs(uint32_t src_texture, const gfx::Size& src_texture_size,
                                      const gfx::Vector2d& src_offset, uint32_t dest_texture_0,
                                      uint32_t dest_texture_1, const gfx::Rect& output_rect) {
  if (!configured_ || dest_texture_1 != 0 || src_texture_size.IsEmpty() || output_rect.IsEmpty()) {
    return false;
  }
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  if (!pass_) pass_ = std::make_unique<GLPass>(gl, kFragmentSource, &BindLocations);
  const bool same_size = params_.scale_from == params_.scale_to;
  pass_->Begin(src_texture, same_size ? GL_NEAREST : GL_LINEAR);
  gl->Uniform1i(kSource, 0);
  gl->Uniform2f(kSourceSize, src_texture_size.width(), src_texture_size.height());
  gl->Uniform2f(kOutputOrigin, output_rect.x(), output_rect.y());
  gl->Uniform1f(kOutputHeight, output_rect.height());
  gl->Uniform2f(kScale, float(params_.scale_from.x()) / float(params_.scale_to.x()),
                float(params_.scale_from.y()) / float(params_.scale_to.y()));
  gl->Uniform2f(kSourceOffset, src_offset.x(), src_offset.y());
  const bool top_down = params_.is_flipped_source == params_.flip_output;
  gl->Uniform3i(kFlags, params_.is_flipped_source, top_down, params_.swizzle[0] == GL_BGRA_EXT);
  pass_->DrawInto(dest_texture_0, output_rect.size());
  pass_->End();
  return true;
}

}  // namespace loom
