#ifndef TESTING_GL_GL_TEST_DRAWING_H_
#define TESTING_GL_GL_TEST_DRAWING_H_

#include <functional>

#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

// A vertex shader for the quad of `BindFullTargetQuad`: its texture coordinate follows the
// position.
inline constexpr char kFullTargetQuadVertexShader[] = R"(#version 300 es
layout(location = 0) in vec2 a_position;
out vec2 v_uv;
void main() {
  v_uv = a_position * 0.5 + 0.5;
  gl_Position = vec4(a_position, 0.0, 1.0);
})";

// A fragment shader drawing the texture on unit 0 at the vertex shader's `v_uv`.
inline constexpr char kTextureFragmentShader[] = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
uniform sampler2D u_texture;
out vec4 color;
void main() { color = texture(u_texture, v_uv); })";

// Compiles `vertex_source` and `fragment_source` through `gl` and links them into a new
// program; `before_link` may bind attribute and uniform locations first.
GLuint MakeGLProgram(gpu::gles2::GLES2Interface* gl, const char* vertex_source,
                     const char* fragment_source,
                     const std::function<void(GLuint program)>& before_link = {});

// A `width` x `height` RGBA8 texture, stored in `*texture`, attached to a new framebuffer that
// is left bound, with the viewport set to cover it. Returns the framebuffer.
GLuint MakeTextureFramebuffer(gpu::gles2::GLES2Interface* gl, int width, int height,
                              GLuint* texture);

// A buffer of a triangle strip over the whole target, bound as vertex attribute 0. Returns the
// buffer.
GLuint BindFullTargetQuad(gpu::gles2::GLES2Interface* gl);

}  // namespace loom

#endif  // TESTING_GL_GL_TEST_DRAWING_H_
