#ifndef GPU_SKIA_BINDINGS_GL_BINDINGS_SKIA_CMD_BUFFER_H_
#define GPU_SKIA_BINDINGS_GL_BINDINGS_SKIA_CMD_BUFFER_H_

#include "platform/skia/gr_gl_interface.h"
#include "platform/skia/sk_ref_cnt.h"

namespace gpu {
class ContextSupport;
namespace gles2 {
class GLES2Interface;
}  // namespace gles2
}  // namespace gpu

namespace skia_bindings {

// The GL interface through which Skia draws into the command buffer behind `gl`. Every entry
// the command buffer serves calls `gl`; when `context_support` hosts Skia contexts, each call
// is bracketed by its notifications that Skia is calling. GL_VERSION is answered here and
// program binaries end the process. Both pointers must outlive the interface; used on the
// thread that owns the GL context.
sk_sp<GrGLInterface> MakeGrGLInterfaceForCommandBuffer(gpu::gles2::GLES2Interface* gl,
                                                       gpu::ContextSupport* context_support);

// What the interface answers for GL_VERSION.
inline constexpr char kCommandBufferGLVersion[] = "OpenGL ES 2.0 Talvenor";

}  // namespace skia_bindings

#endif  // GPU_SKIA_BINDINGS_GL_BINDINGS_SKIA_CMD_BUFFER_H_
