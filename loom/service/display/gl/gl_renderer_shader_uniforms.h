#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SHADER_UNIFORMS_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SHADER_UNIFORMS_H_

#include <vector>

#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

// A uniform a shader declares, and where its location goes.
struct UniformBinding {
  const char* name;
  int* location;
};

// Gives each uniform, in order, the next location of `*next_location` and binds it to its
// name in `program`, so that the renderer never queries a location from the GPU side.
void BindUniforms(gpu::gles2::GLES2Interface* gl, unsigned program, int* next_location,
                  const std::vector<UniformBinding>& uniforms);

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SHADER_UNIFORMS_H_
