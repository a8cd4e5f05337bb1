/*
 * Checks the extension set against fake GL functions, with no context: the single-string path, the
 * indexed path and the refusals.
 */
#include "platform/skia/gr_gl_interface.h"

#include <gtest/gtest.h>

namespace {

const GLubyte* Text(const char* text) { return reinterpret_cast<const GLubyte*>(text); }

TEST(GrGLExtensionsTest, ReadsTheStringBeforeESThreeAndIndexedNamesFromThreeOn) {
  GrGLExtensions es2;
  // The list comes unsorted, so the lookups below rely on init sorting it.
  ASSERT_TRUE(es2.init(
      kGLES_GrGLStandard,
      [](GLenum name) { return Text(name == GL_VERSION ? "OpenGL ES 2.0 X" : "GL_b GL_a"); },
      nullptr, nullptr));
  EXPECT_TRUE(es2.has("GL_a"));
  EXPECT_TRUE(es2.has("GL_b"));
  EXPECT_FALSE(es2.has("GL_c"));

  GrGLExtensions es3;
  ASSERT_TRUE(es3.init(
      kGLES_GrGLStandard, [](GLenum) { return Text("OpenGL ES 3.2 Mesa"); },
      [](GLenum, GLuint index) { return Text(index == 0 ? "GL_x" : "GL_y"); },
      [](GLenum, GLint* count) { *count = 2; }));
  EXPECT_EQ(es3.names(), (std::vector<std::string>{"GL_x", "GL_y"}));

  // ES 3 without the indexed query, or a context that answers nothing, is refused.
  GrGLExtensions refused;
  // Version 3.0 already needs both indexed functions, and neither is given.
  EXPECT_FALSE(refused.init(
      kGLES_GrGLStandard, [](GLenum) { return Text("OpenGL ES 3.0"); }, nullptr, nullptr));
  // A null version parses as 0, so this takes the single-string path and fails on its null list.
  EXPECT_FALSE(refused.init(
      kGLES_GrGLStandard, [](GLenum) { return Text(nullptr); }, nullptr, nullptr));
  EXPECT_FALSE(refused.isInitialized());
}

}  // namespace
