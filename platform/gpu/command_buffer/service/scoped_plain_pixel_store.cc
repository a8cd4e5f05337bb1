/*
 * Sets one direction's pixel-store state to plain values for a scope. The constructor saves the
 * four parameters and the buffer binding before changing them, and the destructor writes them
 * back. Parameter tables, `kPlain` and `saved_` are matched by index, so their order must agree.
 * The same GL context must be current at both ends.
 */
#include "platform/gpu/command_buffer/service/scoped_plain_pixel_store.h"

#include <cstddef>

namespace gpu {
namespace {

constexpr std::array<GLenum, 4> kUnpackParameters = {GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH,
                                                     GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS};
constexpr std::array<GLenum, 4> kPackParameters = {GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH,
                                                   GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS};
// GL's initial values, in the order of the parameters.
constexpr std::array<GLint, 4> kPlain = {4, 0, 0, 0};

}  // namespace

ScopedPlainPixelStore::ScopedPlainPixelStore(Direction direction) : direction_(direction) {
  const std::array<GLenum, 4>& parameters = Parameters();
  for (size_t i = 0; i < parameters.size(); ++i) glGetIntegerv(parameters[i], &saved_[i]);
  glGetIntegerv(direction_ == Direction::kUnpack ? GL_PIXEL_UNPACK_BUFFER_BINDING
                                                 : GL_PIXEL_PACK_BUFFER_BINDING,
                &buffer_);
  // While a buffer is bound, GL takes a transfer's pointer as an offset into it; binding 0 makes
  // it a client memory address again.
  glBindBuffer(BufferTarget(), 0);
  for (size_t i = 0; i < parameters.size(); ++i) glPixelStorei(parameters[i], kPlain[i]);
}

ScopedPlainPixelStore::~ScopedPlainPixelStore() {
  const std::array<GLenum, 4>& parameters = Parameters();
  for (size_t i = 0; i < parameters.size(); ++i) glPixelStorei(parameters[i], saved_[i]);
  glBindBuffer(BufferTarget(), static_cast<GLuint>(buffer_));
}

const std::array<GLenum, 4>& ScopedPlainPixelStore::Parameters() const {
  return direction_ == Direction::kUnpack ? kUnpackParameters : kPackParameters;
}

GLenum ScopedPlainPixelStore::BufferTarget() const {
  return direction_ == Direction::kUnpack ? GL_PIXEL_UNPACK_BUFFER : GL_PIXEL_PACK_BUFFER;
}

}  // namespace gpu
