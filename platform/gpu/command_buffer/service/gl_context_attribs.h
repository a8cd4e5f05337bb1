#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GL_CONTEXT_ATTRIBS_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GL_CONTEXT_ATTRIBS_H_

#include "platform/base/platform_export.h"
#include "platform/gl/gl_context.h"
#include "platform/gpu/context_creation_attribs.h"

namespace gpu::gles2 {

// What the GL layer is asked for to serve a context with `attribs`.
LOOM_PLATFORM_EXPORT gl::GLContextAttribs GenerateGLContextAttribs(
    const ContextCreationAttribs& attribs, bool use_passthrough_cmd_decoder);

// Whether commands can be passed to the driver unchecked. Every command is emulated on top of
// the driver here, so never.
inline bool PassthroughCommandDecoderSupported() { return false; }

}  // namespace gpu::gles2

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GL_CONTEXT_ATTRIBS_H_
