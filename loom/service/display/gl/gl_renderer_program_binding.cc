/*
 * Owns the GL side of a program's life. Init makes the two shaders and the program, Link finishes
 * it and drops the shaders, and Cleanup deletes what is left. Between Init and Link the caller can
 * still set up anything that has to precede linking. A name of 0 means there is no object, and
 * names are zeroed on deletion so that none is deleted twice.
 */
#include "loom/service/display/gl/gl_renderer_program_binding.h"

#include "loom/service/display/gl/gl_renderer_solid_color_batch_binding.h"
#include "loom/service/display/gl/gl_renderer_texture_batch_binding.h"
#include "platform/base/trace_event/trace_event.h"

namespace loom {

ProgramBindingBase::ProgramBindingBase() = default;

ProgramBindingBase::~ProgramBindingBase() = default;

bool ProgramBindingBase::Init(gpu::gles2::GLES2Interface* gl, const std::string& vertex_source,
                              const std::string& fragment_source) {
  TRACE_EVENT0("loom", "ProgramBindingBase::init");
  vertex_shader_id_ = LoadShader(gl, GL_VERTEX_SHADER, vertex_source);
  if (!vertex_shader_id_) return false;
  fragment_shader_id_ = LoadShader(gl, GL_FRAGMENT_SHADER, fragment_source);
  // No program will be made to take the vertex shader, so it is deleted here.
  if (!fragment_shader_id_) {
    gl->DeleteShader(vertex_shader_id_);
    vertex_shader_id_ = 0;
    return false;
  }
  program_ = CreateShaderProgram(gl, vertex_shader_id_, fragment_shader_id_);
  return program_ != 0;
}

bool ProgramBindingBase::Link(gpu::gles2::GLES2Interface* gl) {
  gl->LinkProgram(program_);
  // The shaders are still attached, so GL only marks them for deletion and frees them once the
  // program goes.
  CleanupShaders(gl);
  return program_ != 0;
}

void ProgramBindingBase::Cleanup(gpu::gles2::GLES2Interface* gl) {
  initialized_ = false;
  // Makes a second call harmless, as the first one zeroes the name.
  if (!program_) return;
  gl->DeleteProgram(program_);
  program_ = 0;
  // Has work to do only when Link never ran, since Link already drops the shaders.
  CleanupShaders(gl);
}

unsigned ProgramBindingBase::LoadShader(gpu::gles2::GLES2Interface* gl, unsigned type,
                                        const std::string& source) {
  const unsigned shader = gl->CreateShader(type);
  if (!shader) return 0;
  const char* text = source.c_str();
  const GLint length = static_cast<GLint>(source.size());
  // GL copies the text during this call, so source need not outlive it.
  gl->ShaderSource(shader, 1, &text, &length);
  gl->CompileShader(shader);
  return shader;
}

unsigned ProgramBindingBase::CreateShaderProgram(gpu::gles2::GLES2Interface* gl,
                                                 unsigned vertex_shader, unsigned fragment_shader) {
  const unsigned program = gl->CreateProgram();
  if (!program) return 0;
  gl->AttachShader(program, vertex_shader);
  gl->AttachShader(program, fragment_shader);
  // Attribute locations take effect at the next link, so they must be bound before Link. Fixed
  // numbers let different programs share one vertex setup, and GL accepts names that a given
  // shader does not declare.
  gl->BindAttribLocation(program, 0, "a_position");
  gl->BindAttribLocation(program, 1, "a_texCoord");
  gl->BindAttribLocation(program, 2, "a_index");
  gl->BindAttribLocation(program, kMatrixAttribLocation, "a_matrix");
  gl->BindAttribLocation(program, kColorAttribLocation, "a_color");
  gl->BindAttribLocation(program, kTexTransformAttribLocation, "a_texTransform");
  gl->BindAttribLocation(program, kOpacityAttribLocation, "a_opacity");
  return program;
}

void ProgramBindingBase::CleanupShaders(gpu::gles2::GLES2Interface* gl) {
  if (vertex_shader_id_) {
    gl->DeleteShader(vertex_shader_id_);
    vertex_shader_id_ = 0;
  }
  if (fragment_shader_id_) {
    gl->DeleteShader(fragment_shader_id_);
    fragment_shader_id_ = 0;
  }
}

// Any reset status counts as lost, whatever its cause.
bool ProgramBindingBase::IsContextLost(gpu::gles2::GLES2Interface* gl) {
  return gl->GetGraphicsResetStatusKHR() != GL_NO_ERROR;
}

}  // namespace loom
