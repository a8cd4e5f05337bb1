/*
 * Builds the pieces of a simple textured draw, namely a program, a texture target and a quad,
 * through the given GLES2 interface; the caller owns the returned objects.
 */
#include "testing/gl/gl_test_drawing.h"

#include <utility>

namespace loom {

GLuint MakeGLProgram(gpu::gles2::GLES2Interface* gl, const char* vertex_source,
                     const char* fragment_source,
                     const std::function<void(GLuint program)>& before_link) {
  const GLuint program = gl->CreateProgram();
  for (auto [type, source] : {std::pair{GLenum{GL_VERTEX_SHADER}, vertex_source},
                              {GLenum{GL_FRAGMENT_SHADER}, fragment_source}}) {
    const GLuint shader = gl->CreateShader(type);
    gl->ShaderSource(shader, 1, &source, nullptr);
    gl->CompileShader(shader);
    gl->AttachShader(program, shader);
    // The shader only gets marked for deletion, and lives on while it is attached to the program.
    gl->DeleteShader(shader);
  }
  // Attribute locations bound by the callback take effect at the next link, so it has to run
  // before LinkProgram.
  if (before_link) before_link(program);
  gl->LinkProgram(program);
  return program;
}

GLuint MakeTextureFramebuffer(gpu::gles2::GLES2Interface* gl, int width, int height,
                              GLuint* texture) {
  gl->GenTextures(1, texture);
  gl->BindTexture(GL_TEXTURE_2D, *texture);
  gl->TexStorage2DEXT(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
  GLuint framebuffer = 0;
  gl->GenFramebuffers(1, &framebuffer);
  gl->BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  // The new texture also stays bound to the active unit.
  gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
  gl->Viewport(0, 0, width, height);
  return framebuffer;
}

GLuint BindFullTargetQuad(gpu::gles2::GLES2Interface* gl) {
  GLuint vertices = 0;
  gl->GenBuffers(1, &vertices);
  gl->BindBuffer(GL_ARRAY_BUFFER, vertices);
  // Corners in strip order: bottom left, bottom right, top left, top right.
  const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  gl->BufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
  // With a buffer bound, the null pointer means offset 0 into it.
  gl->VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  gl->EnableVertexAttribArray(0);
  return vertices;
}

}  // namespace loom
