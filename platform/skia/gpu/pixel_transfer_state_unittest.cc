/*
 * Runs ScopedPixelTransferState against a fake GL whose state is a map from query name to value.
 * The fake's entry points write to the map and fGetIntegerv reads from it, so comparing the map
 * before and after a transfer shows whether everything was restored.
 */
#include "platform/skia/gpu/pixel_transfer_state.h"

#include <GLES2/gl2ext.h>

#include <map>

#include "gtest/gtest.h"

namespace skia_gpu {
namespace {

constexpr GrGLenum kPackReverseRowOrder = 0x93A4;  // GL_PACK_REVERSE_ROW_ORDER_ANGLE

// GL state as GetIntegerv reads it, kept by the entries that change it.
class FakeGLState {
 public:
  // The lambdas capture this object's address, so a copied or moved fake would still write to the
  // original's map.
  FakeGLState() {
    f_.fGetIntegerv = [this](GLenum name, GLint* value) { *value = state_[name]; };
    f_.fBindFramebuffer = [this](GLenum target, GLuint name) {
      // Binding calls take a target while queries use a binding name, so the fake translates one
      // to the other.
      state_[target == GL_READ_FRAMEBUFFER ? GL_READ_FRAMEBUFFER_BINDING
                                           : GL_DRAW_FRAMEBUFFER_BINDING] = GLint(name);
    };
    f_.fBindTexture = [this](GLenum, GLuint name) { state_[GL_TEXTURE_BINDING_2D] = GLint(name); };
    f_.fBindBuffer = [this](GLenum target, GLuint name) {
      state_[target == GL_PIXEL_PACK_BUFFER ? GL_PIXEL_PACK_BUFFER_BINDING
                                            : GL_PIXEL_UNPACK_BUFFER_BINDING] = GLint(name);
    };
    f_.fEnable = [this](GLenum cap) { state_[cap] = 1; };
    f_.fDisable = [this](GLenum cap) { state_[cap] = 0; };
    f_.fPixelStorei = [this](GLenum name, GLint value) { state_[name] = value; };
  }

  const GrGLInterface::Functions& functions() const { return f_; }
  std::map<GLenum, GLint>& state() { return state_; }

 private:
  GrGLInterface::Functions f_;
  std::map<GLenum, GLint> state_;
};

struct Entry {
  TransferState state;
  GLenum name;
};

// Pairs each state with its query name separately from the table in the code under test, so a name
// out of place there makes the test fail.
constexpr Entry kEveryState[] = {
    {TransferState::kReadFramebuffer, GL_READ_FRAMEBUFFER_BINDING},
    {TransferState::kDrawFramebuffer, GL_DRAW_FRAMEBUFFER_BINDING},
    {TransferState::kTexture2D, GL_TEXTURE_BINDING_2D},
    {TransferState::kPackBuffer, GL_PIXEL_PACK_BUFFER_BINDING},
    {TransferState::kUnpackBuffer, GL_PIXEL_UNPACK_BUFFER_BINDING},
    {TransferState::kScissorTest, GL_SCISSOR_TEST},
    {TransferState::kPackAlignment, GL_PACK_ALIGNMENT},
    {TransferState::kPackRowLength, GL_PACK_ROW_LENGTH},
    {TransferState::kPackSkipRows, GL_PACK_SKIP_ROWS},
    {TransferState::kPackSkipPixels, GL_PACK_SKIP_PIXELS},
    {TransferState::kPackReverseRowOrder, kPackReverseRowOrder},
    {TransferState::kUnpackAlignment, GL_UNPACK_ALIGNMENT},
    {TransferState::kUnpackRowLength, GL_UNPACK_ROW_LENGTH},
    {TransferState::kUnpackSkipRows, GL_UNPACK_SKIP_ROWS},
    {TransferState::kUnpackSkipPixels, GL_UNPACK_SKIP_PIXELS},
};
static_assert(std::size(kEveryState) == static_cast<size_t>(TransferState::kLast) + 1);

// Every state a transfer changes, however many and however often, is put back as it was.
TEST(ScopedPixelTransferStateTest, PutsBackEveryStateItChanged) {
  FakeGLState gl;
  // 3 differs from both values set below, so a state left unrestored shows. Filling in every name
  // first also keeps later reads from adding entries to the map.
  for (const Entry& entry : kEveryState) gl.state()[entry.name] = 3;
  // Enabling stores 1, so a starting value of 3 could not come back through fEnable.
  gl.state()[GL_SCISSOR_TEST] = 1;
  const std::map<GLenum, GLint> before = gl.state();
  {
    ScopedPixelTransferState transfer(gl.functions());
    // The second round changes each state again: had it saved anew, the destructor would put back
    // 0 instead of 3.
    for (GLint value : {0, 1}) {
      for (const Entry& entry : kEveryState) {
        transfer.Set(entry.state, value);
        EXPECT_EQ(gl.state()[entry.name], value) << entry.name;
      }
    }
  }
  // Compared after the inner scope ends, since the restoring happens in the destructor.
  EXPECT_EQ(gl.state(), before);
}

}  // namespace
}  // namespace skia_gpu
