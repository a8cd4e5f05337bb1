#ifndef PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GLES2_INTERFACE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GLES2_INTERFACE_H_

#include <cstdint>

#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_entry_points.h"
#include "platform/gpu/mailbox.h"
#include "platform/gpu/sync_token.h"

namespace gfx {
class ColorSpace;
class GpuFence;
}  // namespace gfx

// A colour space as the GL client passes it to the service.
using GLcolorSpace = const gfx::ColorSpace*;

namespace gpu::gles2 {

// The GL command stream of a GPU context. Every call returns at once; commands run in issue
// order. Standard calls keep their OpenGL ES meaning; the TALVENOR calls are the command
// buffer's own: sync tokens, shared images, the pixel-pack transfer buffer
// (GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR), uniform locations chosen by the client, and the
// overlay and presentation calls that go with the next swap.
class GLES2Interface {
 public:
  virtual ~GLES2Interface() = default;

#define LOOM_GLES2_PURE_VIRTUAL(R, name, params, args, egl, state) virtual R name params = 0;
  LOOM_GLES2_ENTRY_POINTS(LOOM_GLES2_PURE_VIRTUAL)
#undef LOOM_GLES2_PURE_VIRTUAL
};

}  // namespace gpu::gles2

#endif  // PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GLES2_INTERFACE_H_
