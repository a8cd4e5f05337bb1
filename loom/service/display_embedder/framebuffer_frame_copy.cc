/*
 * Carries a frame through main memory: reads the surface back, reorders its bytes, uploads them to
 * a temporary texture and blits that into the target framebuffer.
 */
#include "loom/service/display_embedder/framebuffer_frame_copy.h"

#include <vector>

#include "platform/gl/gl_bindings.h"
#include "platform/gl/gl_context.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_surface.h"

namespace loom {

void CopyFrameToFramebuffer(SkSurface* surface, uint32_t framebuffer, gfx::SurfaceOrigin origin,
                            gpu::SharedContextState* context_state) {
  if (!surface || !gl::GLContext::GetCurrent()) return;
  const int width = surface->width();
  const int height = surface->height();
  SkBitmap frame;
  // A failure here returns before any GL object has been made, so there is nothing to delete.
  if (!frame.tryAllocPixels(SkImageInfo::MakeN32Premul(width, height)) ||
      !surface->readPixels(frame.pixmap(), 0, 0))
    return;
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The pixel is unpacked with alpha in the top byte, then red, green and blue: 0xFF102030 is
      // stored as 10 20 30 FF, the byte order the upload below declares.
      const uint32_t pixel = *frame.getAddr32(x, y);
      uint8_t* out = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      out[0] = static_cast<uint8_t>(pixel >> 16);
      out[1] = static_cast<uint8_t>(pixel >> 8);
      out[2] = static_cast<uint8_t>(pixel);
      out[3] = static_cast<uint8_t>(pixel >> 24);
    }
  }
  GLuint texture = 0;
  GLuint read_framebuffer = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.data());
  glGenFramebuffers(1, &read_framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  // Row 0 of the frame is its top; row 0 of a bottom-left framebuffer is its bottom.
  const bool flip = origin == gfx::SurfaceOrigin::kBottomLeft;
  // Exchanging the destination's y bounds mirrors the image: at height 600, source row 0 lands in
  // row 599 when flipped and in row 0 otherwise.
  glBlitFramebuffer(0, 0, width, height, 0, flip ? height : 0, width, flip ? 0 : height,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // GL_FRAMEBUFFER sets both the read and draw bindings, so the temporary framebuffer is no longer
  // bound when it is deleted and the target stays bound.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glDeleteFramebuffers(1, &read_framebuffer);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &texture);
  if (!context_state->CheckForGLErrors("CopyFrameToFramebuffer")) return;
  if (GrDirectContext* gr_context = context_state->gr_context())
    gr_context->resetContext(kRenderTarget_GrGLBackendState);
}

}  // namespace loom
