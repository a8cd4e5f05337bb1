#include "platform/gpu/command_buffer/service/gl_context_attribs.h"

namespace gpu::gles2 {

// The sizes and sample counts a client asks for belong to the surface it draws into, which
// the GL layer's config already fixes, so only the context's own behaviour is set here.
gl::GLContextAttribs GenerateGLContextAttribs(const ContextCreationAttribs& /*attribs*/,
                                              bool use_passthrough_cmd_decoder) {
  gl::GLContextAttribs result;
  // Commands passed straight to the driver must not read past buffers on a client's behalf.
  result.robust_buffer_access = use_passthrough_cmd_decoder;
  result.lose_context_on_reset = true;
  return result;
}

}  // namespace gpu::gles2
