/*
 * Numbers uniforms from a counter the caller owns, so lists bound one after another with the same
 * counter get locations that don't overlap.
 */
#include "loom/service/display/gl/gl_renderer_shader_uniforms.h"

namespace loom {

void BindUniforms(gpu::gles2::GLES2Interface* gl, unsigned program, int* next_location,
                  const std::vector<UniformBinding>& uniforms) {
  for (const UniformBinding& uniform : uniforms) {
    *uniform.location = (*next_location)++;
    gl->BindUniformLocationTALVENOR(program, *uniform.location, uniform.name);
  }
}

}  // namespace loom
