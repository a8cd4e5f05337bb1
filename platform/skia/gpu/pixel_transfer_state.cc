/*
 * Changes GL state through Set, which reads the current value, saves it on the first change and
 * applies the new one. The destructor passes the saved values through the same Apply, so setting
 * and restoring use the same GL calls.
 */
#include "platform/skia/gpu/pixel_transfer_state.h"

#include <GLES2/gl2ext.h>

#include <iterator>

namespace skia_gpu {

namespace {

constexpr GrGLenum kPackReverseRowOrder = 0x93A4;  // GL_PACK_REVERSE_ROW_ORDER_ANGLE

// What GetIntegerv reads each state by, in TransferState's order.
constexpr GrGLenum kNames[] = {
    GL_READ_FRAMEBUFFER_BINDING,
    GL_DRAW_FRAMEBUFFER_BINDING,
    GL_TEXTURE_BINDING_2D,
    GL_PIXEL_PACK_BUFFER_BINDING,
    GL_PIXEL_UNPACK_BUFFER_BINDING,
    GL_SCISSOR_TEST,
    GL_PACK_ALIGNMENT,
    GL_PACK_ROW_LENGTH,
    GL_PACK_SKIP_ROWS,
    GL_PACK_SKIP_PIXELS,
    kPackReverseRowOrder,
    GL_UNPACK_ALIGNMENT,
    GL_UNPACK_ROW_LENGTH,
    GL_UNPACK_SKIP_ROWS,
    GL_UNPACK_SKIP_PIXELS,
};
// Catches a missing or extra name but not a wrong order, so a new state must go in the same place
// in both lists.
static_assert(std::size(kNames) == static_cast<size_t>(TransferState::kLast) + 1);

constexpr GrGLenum NameOf(TransferState state) { return kNames[static_cast<size_t>(state)]; }

}  // namespace

ScopedPixelTransferState::~ScopedPixelTransferState() {
  for (size_t i = count_; i > 0; --i) {
    const TransferState state = order_[i - 1];
    Apply(state, saved_[static_cast<size_t>(state)]);
  }
}

void ScopedPixelTransferState::Set(TransferState state, GLint value) {
  GLint current = 0;
  gl_.fGetIntegerv(NameOf(state), &current);
  // An unchanged state costs no call and is not recorded for restoring.
  if (current == value) return;
  const auto index = static_cast<size_t>(state);
  // Only the first change saves: going from 4 to 1 and then to 2 still restores 4. It also means
  // count_ cannot outgrow order_.
  if (!changed_[index]) {
    changed_[index] = true;
    saved_[index] = current;
    order_[count_++] = state;
  }
  Apply(state, value);
}

void ScopedPixelTransferState::Apply(TransferState state, GLint value) {
  const auto name = static_cast<GrGLuint>(value);
  switch (state) {
    case TransferState::kReadFramebuffer:
      gl_.fBindFramebuffer(GL_READ_FRAMEBUFFER, name);
      break;
    case TransferState::kDrawFramebuffer:
      gl_.fBindFramebuffer(GL_DRAW_FRAMEBUFFER, name);
      break;
    case TransferState::kTexture2D:
      gl_.fBindTexture(GL_TEXTURE_2D, name);
      break;
    case TransferState::kPackBuffer:
      gl_.fBindBuffer(GL_PIXEL_PACK_BUFFER, name);
      break;
    case TransferState::kUnpackBuffer:
      gl_.fBindBuffer(GL_PIXEL_UNPACK_BUFFER, name);
      break;
    case TransferState::kScissorTest:
      value ? gl_.fEnable(GL_SCISSOR_TEST) : gl_.fDisable(GL_SCISSOR_TEST);
      break;
    // The remaining states are pixel store parameters, which glPixelStorei sets by the same name
    // that glGetIntegerv reads.
    default:
      gl_.fPixelStorei(NameOf(state), value);
      break;
  }
}

}  // namespace skia_gpu
