#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SCOPED_PLAIN_PIXEL_STORE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SCOPED_PLAIN_PIXEL_STORE_H_

#include <array>

#include "platform/gl/gl_bindings.h"

namespace gpu {

// The pixel-store state one direction of transfer reads (alignment, row length, skips and the
// bound pixel buffer), set to plain tight rows in client memory for the scope and put back
// after: the client's own settings neither apply to the service's transfers nor change.
class ScopedPlainPixelStore {
 public:
  enum class Direction { kUnpack, kPack };

  explicit ScopedPlainPixelStore(Direction direction);
  ScopedPlainPixelStore(const ScopedPlainPixelStore&) = delete;
  ScopedPlainPixelStore& operator=(const ScopedPlainPixelStore&) = delete;
  ~ScopedPlainPixelStore();

 private:
  const std::array<GLenum, 4>& Parameters() const;
  GLenum BufferTarget() const;

  const Direction direction_;
  std::array<GLint, 4> saved_{};
  GLint buffer_ = 0;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SCOPED_PLAIN_PIXEL_STORE_H_
