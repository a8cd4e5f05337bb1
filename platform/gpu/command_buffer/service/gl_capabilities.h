#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GL_CAPABILITIES_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GL_CAPABILITIES_H_

#include "platform/gpu/capabilities.h"

namespace gl {
class GLContext;
class GLSurface;
}  // namespace gl

namespace gpu {

// What `context`, current on `surface`, can do as the GL command stream over it offers it:
// limits from GL, features from its extensions, presentation from the surface. What the
// stream emulates (sync queries) counts as present; what the driver lacks is reported absent
// so that callers take their other paths.
Capabilities CollectGLCapabilities(const gl::GLContext& context, gl::GLSurface& surface);

// Whether a GL_RENDERER string names a rasteriser that draws on the CPU. Null is not one.
bool IsSoftwareRasterizerName(const char* renderer);

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GL_CAPABILITIES_H_
