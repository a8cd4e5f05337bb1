/*
 * Describes an outside object to render into by its size and the handle of one graphics API. Each
 * constructor records its API and fills only that API's info; the getters compare against it, and
 * on a mismatch or an invalid target return false and leave `info` untouched.
 */
#include "platform/skia/gr_backend_render_target.h"

// The framebuffer name is not checked, since 0 names the default framebuffer.
GrBackendRenderTarget::GrBackendRenderTarget(int width, int height, int /*sample_count*/,
                                             int /*stencil_bits*/, const GrGLFramebufferInfo& info)
    : valid_(width > 0 && height > 0),
      width_(width),
      height_(height),
      backend_(GrBackendApi::kOpenGL),
      gl_info_(info) {}

// Unlike a framebuffer name, a null image makes the target invalid.
GrBackendRenderTarget::GrBackendRenderTarget(int width, int height, const GrVkImageInfo& info)
    : valid_(width > 0 && height > 0 && info.fImage),
      width_(width),
      height_(height),
      backend_(GrBackendApi::kVulkan),
      vk_info_(info) {}

GrBackendRenderTarget::GrBackendRenderTarget(int width, int height, int /*sample_count*/,
                                             int /*stencil_bits*/,
                                             const GrDawnRenderTargetInfo& info)
    : valid_(width > 0 && height > 0 && info.fTextureView),
      width_(width),
      height_(height),
      backend_(GrBackendApi::kDawn),
      dawn_info_(info) {}

bool GrBackendRenderTarget::getGLFramebufferInfo(GrGLFramebufferInfo* info) const {
  if (!valid_ || backend_ != GrBackendApi::kOpenGL) return false;
  *info = gl_info_;
  return true;
}

// The layout handed out is the one last given to setVkImageLayout, if it was called.
bool GrBackendRenderTarget::getVkImageInfo(GrVkImageInfo* info) const {
  if (!valid_ || backend_ != GrBackendApi::kVulkan) return false;
  *info = vk_info_;
  return true;
}

bool GrBackendRenderTarget::getDawnRenderTargetInfo(GrDawnRenderTargetInfo* info) const {
  if (!valid_ || backend_ != GrBackendApi::kDawn) return false;
  *info = dawn_info_;
  return true;
}
