/*
 * Uploads the image's pixels as RGBA bytes to the 2D texture bound on the current GL context.
 */
#include "platform/gpu/command_buffer/service/shared_image/memory_image.h"

#include <vector>

#include "platform/gl/gl_bindings.h"
#include "platform/gl/gl_context.h"
#include "platform/skia/sk_image_info.h"

namespace gpu {

bool MemoryImage::CopyTexImage(uint32_t target) {
  if (target != GL_TEXTURE_2D || !pixels_ || !gl::GLContext::GetCurrent()) return false;
  const int width = pixels_->width();
  const int height = pixels_->height();
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  // Reading through Skia reorders the channels to RGBA, whatever order the image uses.
  if (!pixels_->readPixels(
          SkImageInfo::Make(width, height, kRGBA_8888_SkColorType, kPremul_SkAlphaType),
          rgba.data(), static_cast<size_t>(width) * 4, 0, 0))
    return false;
  // Rows are width * 4 bytes, so an alignment of 4 adds no padding.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.data());
  return glGetError() == GL_NO_ERROR;
}

}  // namespace gpu
