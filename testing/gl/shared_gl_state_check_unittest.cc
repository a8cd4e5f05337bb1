/*
 * Tests the state check against the real shared context, by changing GL state on purpose and
 * looking at what is reported and what is put back. The fixture holds a check of its own, which
 * runs after each test body, so a test must also end with the state restored and no error unread.
 * Tests of the failure reports put a second check in an inner scope, whose end triggers the
 * report.
 */
#include "testing/gl/shared_gl_state_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest-spi.h"
#include "gtest/gtest.h"
#include "platform/gl/gl_bindings.h"
#include "testing/gl/gl_state_snapshot.h"
#include "testing/gl/shared_gl_context.h"

namespace gl {
namespace {

class SharedGLStateCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    // state_check_ is constructed before this runs and does nothing without a context, so the skip
    // is reached even without EGL.
    if (!SharedGLContext::Get()) GTEST_SKIP() << "no EGL";
  }

  SharedGLStateCheck state_check_;
};

TEST_F(SharedGLStateCheckTest, NamesEachChangedPieceOfStateAndPutsItBack) {
  const GLStateSnapshot found = GLStateSnapshot::Capture();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glActiveTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_2D, texture);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_SCISSOR_TEST);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);

  const std::vector<std::string> changes = GLStateSnapshot::Capture().ChangesSince(found);
  // Five pieces: the binding on unit 3, the scissor test, the blend function, the unpack alignment
  // and the colour mask. The factors set by glBlendFunc count as one piece, whose line starts with
  // BLEND_SRC_RGB.
  ASSERT_EQ(changes.size(), 5u);
  EXPECT_EQ(changes[0], "unit 3 TEXTURE_BINDING_2D: was 0, now " + std::to_string(texture));
  for (const char* name :
       {"enabled SCISSOR_TEST", "BLEND_SRC_RGB", "UNPACK_ALIGNMENT", "COLOR_WRITEMASK"}) {
    EXPECT_NE(std::find_if(changes.begin(), changes.end(),
                           [name](const std::string& change) { return change.starts_with(name); }),
              changes.end())
        << name;
  }

  found.Restore();
  EXPECT_TRUE(GLStateSnapshot::Capture().ChangesSince(found).empty());
  // Deleted only after the comparison: deleting a bound texture resets its binding to 0, which
  // would hide a Restore() that missed unit 3.
  glDeleteTextures(1, &texture);
}

TEST_F(SharedGLStateCheckTest, FailsATestThatLeavesStateChangedAndPutsItBack) {
  // The macro wants exactly one failure. Two capabilities change here, but the destructor joins
  // them into one message, so naming BLEND is enough.
  EXPECT_NONFATAL_FAILURE(
      {
        SharedGLStateCheck check;
        glEnable(GL_BLEND);
        glDisable(GL_DITHER);
      },
      "enabled BLEND: was 0, now 1");
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_DITHER));
}

TEST_F(SharedGLStateCheckTest, FailsATestThatLeavesAGLErrorUnread) {
  // 0x1234 is no texture target, so the call raises GL_INVALID_ENUM (0x500) and changes no state;
  // the unread error is then the one failure.
  EXPECT_NONFATAL_FAILURE(
      {
        SharedGLStateCheck check;
        glBindTexture(0x1234, 0);
      },
      "GL error 0x500 unread");
}

TEST_F(SharedGLStateCheckTest, ATestStartsFromTheStateTheContextWasMadeWith) {
  // As a user without the check would leave it.
  glEnable(GL_CULL_FACE);
  glViewport(0, 0, 7, 7);
  // Puts the state back and reports on stderr only, so this test passes and the fixture's own
  // check later finds nothing changed.
  SharedGLStateCheck check;
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_TRUE(
      GLStateSnapshot::Capture().ChangesSince(SharedGLContext::Get()->made_state()).empty());
}

}  // namespace
}  // namespace gl
