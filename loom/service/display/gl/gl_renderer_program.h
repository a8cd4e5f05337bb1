#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_PROGRAM_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_PROGRAM_H_

#include "loom/service/display/gl/gl_renderer_program_binding.h"
#include "loom/service/display/gl/gl_renderer_program_key.h"
#include "loom/service/display/gl/gl_renderer_shader.h"

namespace loom {

class ContextProvider;

// The GL program of one ProgramKey, with the uniform locations of its shaders.
class Program {
 public:
  Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program();

  // Describes the shaders from `key`, then compiles, binds and links them unless the context
  // is lost. Leaves the program uninitialized when a step fails.
  void Initialize(ContextProvider* context_provider, const ProgramKey& key);
  void Cleanup(gpu::gles2::GLES2Interface* gl) { binding_.Cleanup(gl); }

  // 0 when the program was not created.
  unsigned program() const { return binding_.program(); }
  bool initialized() const { return binding_.initialized(); }
  const VertexShader& vertex_shader() const { return vertex_shader_; }
  const FragmentShader& fragment_shader() const { return fragment_shader_; }

 private:
  void DescribeShaders(const ProgramKey& key);

  ProgramBindingBase binding_;
  VertexShader vertex_shader_;
  FragmentShader fragment_shader_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_PROGRAM_H_
