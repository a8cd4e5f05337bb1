#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation_gl_texture.h"

#include "platform/gl/gl_bindings.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/scoped_owner_current.h"
#include "platform/gpu/command_buffer/service/scoped_plain_pixel_store.h"
#include "platform/skia/sk_color.h"

namespace gpu {

namespace {

// One pixel between the image's premultiplied 32-bit form (BGRA in memory: alpha in the top
// byte of the word) and GL's RGBA bytes.
void ToRGBA(SkPMColor pixel, uint8_t* rgba) {
  rgba[0] = static_cast<uint8_t>(pixel >> 16);
  rgba[1] = static_cast<uint8_t>(pixel >> 8);
  rgba[2] = static_cast<uint8_t>(pixel);
  rgba[3] = static_cast<uint8_t>(pixel >> 24);
}

SkPMColor FromRGBA(const uint8_t* rgba) {
  return (SkPMColor{rgba[3]} << 24) | (SkPMColor{rgba[0]} << 16) | (SkPMColor{rgba[1]} << 8) |
         rgba[2];
}

}  // namespace

SharedImageRepresentationGLTexture::ScopedAccess::ScopedAccess(
    SharedImageRepresentationGLTexture* representation, bool write)
    : representation_(representation), write_(write) {}

SharedImageRepresentationGLTexture::ScopedAccess::~ScopedAccess() {
  if (write_)
    representation_->EndWrite();
  else
    representation_->backing()->EndReadAccess();
}

SharedImageRepresentationGLTexture::~SharedImageRepresentationGLTexture() {
  if (!texture_id_) return;
  gl::ScopedOwnerCurrent owner(context_.get());
  if (owner.succeeded()) glDeleteTextures(1, &texture_id_);
}

std::unique_ptr<SharedImageRepresentationGLTexture::ScopedAccess>
SharedImageRepresentationGLTexture::BeginScopedAccess(uint32_t mode) {
  if (!gl::GLContext::GetCurrent()) return nullptr;
  const bool write = mode == kReadWriteAccessMode;
  if (!write && mode != kReadAccessMode) return nullptr;
  if (!(write ? backing()->BeginWriteAccess() : backing()->BeginReadAccess())) return nullptr;
  Upload();
  return std::make_unique<ScopedAccess>(this, write);
}

void SharedImageRepresentationGLTexture::MakeTexture() {
  // The memory holds BGRA bytes: a texture of that order takes them without a conversion.
  context_ = gl::GLContext::GetCurrent();
  texture_format_ =
      context_->HasExtension("GL_EXT_texture_format_BGRA8888") ? GL_BGRA_EXT : GL_RGBA;
  glGenTextures(1, &texture_id_);
  glBindTexture(GL_TEXTURE_2D, texture_id_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // BGRA has no immutable storage on every driver; storage made once serves as well, and
  // views sharing it (external views) see every later fill.
  glTexImage2D(GL_TEXTURE_2D, 0, texture_format_ == GL_BGRA_EXT ? GL_BGRA_EXT : GL_RGBA8,
               size().width(), size().height(), 0, texture_format_, GL_UNSIGNED_BYTE, nullptr);
}

void SharedImageRepresentationGLTexture::Upload() {
  const uint64_t version = backing()->content_version();
  if (texture_id_ && version == uploaded_version_) return;
  const ScopedPlainPixelStore unpack(ScopedPlainPixelStore::Direction::kUnpack);
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  if (texture_id_)
    glBindTexture(GL_TEXTURE_2D, texture_id_);
  else
    MakeTexture();
  // The backing's rows are tight, so the pixels are one block.
  const SkPixmap& pixmap = backing()->pixmap();
  const void* texels = pixmap.addr();
  if (texture_format_ == GL_RGBA) {
    rgba_.resize(static_cast<size_t>(pixmap.width()) * pixmap.height() * 4);
    for (int y = 0; y < pixmap.height(); ++y) {
      const SkPMColor* row = pixmap.addr32(0, y);
      for (int x = 0; x < pixmap.width(); ++x)
        ToRGBA(row[x], &rgba_[(static_cast<size_t>(y) * pixmap.width() + x) * 4]);
    }
    texels = rgba_.data();
  }
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pixmap.width(), pixmap.height(), texture_format_,
                  GL_UNSIGNED_BYTE, texels);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  uploaded_version_ = version;
}

void SharedImageRepresentationGLTexture::EndWrite() {
  // The access may end with another context current, as when its owner goes.
  const gl::ScopedOwnerCurrent owner(context_.get());
  const bool read_back = owner.succeeded() && ReadBack();
  const uint64_t version = backing()->EndWriteAccess();
  // A texture that could not be read back differs from the memory: the next access refills it.
  uploaded_version_ = read_back ? version : 0;
}

bool SharedImageRepresentationGLTexture::ReadBack() {
  const SkPixmap& pixmap = backing()->pixmap();
  rgba_.resize(static_cast<size_t>(pixmap.width()) * pixmap.height() * 4);
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_id_, 0);
  const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    const ScopedPlainPixelStore pack(ScopedPlainPixelStore::Direction::kPack);
    glReadPixels(0, 0, pixmap.width(), pixmap.height(), GL_RGBA, GL_UNSIGNED_BYTE, rgba_.data());
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  glDeleteFramebuffers(1, &framebuffer);
  // A texture that cannot be read leaves the image as it was.
  if (!complete) return false;
  for (int y = 0; y < pixmap.height(); ++y) {
    SkPMColor* row = pixmap.writable_addr32(0, y);
    for (int x = 0; x < pixmap.width(); ++x)
      row[x] = FromRGBA(&rgba_[(static_cast<size_t>(y) * pixmap.width() + x) * 4]);
  }
  return true;
}

}  // namespace gpu
