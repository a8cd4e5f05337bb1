#ifndef PLATFORM_SKIA_GPU_PIXEL_TRANSFER_STATE_H_
#define PLATFORM_SKIA_GPU_PIXEL_TRANSFER_STATE_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/skia/gr_gl_interface.h"

namespace skia_gpu {

// The GL state a pixel transfer may change: a closed set, so that each has a slot to be saved
// in and none can be left unrestored.
enum class TransferState : uint8_t {
  kReadFramebuffer,
  kDrawFramebuffer,
  kTexture2D,
  kPackBuffer,
  kUnpackBuffer,
  kScissorTest,
  kPackAlignment,
  kPackRowLength,
  kPackSkipRows,
  kPackSkipPixels,
  kPackReverseRowOrder,
  kUnpackAlignment,
  kUnpackRowLength,
  kUnpackSkipRows,
  kUnpackSkipPixels,
  kLast = kUnpackSkipPixels,
};

// Sets GL state for one transfer and puts back, in reverse order, every value it changed.
class ScopedPixelTransferState {
 public:
  explicit ScopedPixelTransferState(const GrGLInterface::Functions& gl) : gl_(gl) {}
  ScopedPixelTransferState(const ScopedPixelTransferState&) = delete;
  ScopedPixelTransferState& operator=(const ScopedPixelTransferState&) = delete;
  ~ScopedPixelTransferState();

  void Set(TransferState state, GLint value);

 private:
  static constexpr size_t kCount = static_cast<size_t>(TransferState::kLast) + 1;

  void Apply(TransferState state, GLint value);

  const GrGLInterface::Functions& gl_;
  // The states changed, in the order they first were, with their values before.
  std::array<TransferState, kCount> order_{};
  std::array<GLint, kCount> saved_{};
  std::array<bool, kCount> changed_{};
  size_t count_ = 0;
};

}  // namespace skia_gpu

#endif  // PLATFORM_SKIA_GPU_PIXEL_TRANSFER_STATE_H_
