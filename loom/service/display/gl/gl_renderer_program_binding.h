#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_PROGRAM_BINDING_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_PROGRAM_BINDING_H_

#include <string>

#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

// Compiles and links one GL program. Holds GL names only: they are deleted by Cleanup, never
// by the destructor, since the context may be gone by then.
class ProgramBindingBase {
 public:
  ProgramBindingBase();
  ProgramBindingBase(const ProgramBindingBase&) = delete;
  ProgramBindingBase& operator=(const ProgramBindingBase&) = delete;
  ~ProgramBindingBase();

  // Compiles both shaders and creates the program with the attribute locations bound; false
  // when a GL object could not be made. Compile status is left to the link.
  [[nodiscard]] bool Init(gpu::gles2::GLES2Interface* gl, const std::string& vertex_source,
                          const std::string& fragment_source);
  // Links and lets go of the shaders; false when there is no program.
  [[nodiscard]] bool Link(gpu::gles2::GLES2Interface* gl);
  void Cleanup(gpu::gles2::GLES2Interface* gl);

  unsigned program() const { return program_; }
  bool initialized() const { return initialized_; }

 protected:
  friend class Program;

  unsigned LoadShader(gpu::gles2::GLES2Interface* gl, unsigned type, const std::string& source);
  unsigned CreateShaderProgram(gpu::gles2::GLES2Interface* gl, unsigned vertex_shader,
                               unsigned fragment_shader);
  void CleanupShaders(gpu::gles2::GLES2Interface* gl);
  bool IsContextLost(gpu::gles2::GLES2Interface* gl);

  unsigned program_ = 0;
  unsigned vertex_shader_id_ = 0;
  unsigned fragment_shader_id_ = 0;
  bool initialized_ = false;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_PROGRAM_BINDING_H_
