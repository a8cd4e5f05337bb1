/*
 * Checks version parsing with a table of strings and whole-name matching in extension lists. No GL
 * context is needed, as both work on plain strings.
 */
#include "platform/gl/gl_version_info.h"

#include <gtest/gtest.h>

#include "platform/gl/extension_list.h"

namespace gl {
namespace {

TEST(GLVersionInfoTest, ParsesEsAndDesktopVersions) {
  // The rows include core profile flags that must be ignored: one on an ES string, and one on
  // desktop 2.1, which is below major version 3. The last two hold no number and must give 0.0.
  struct Case {
    const char* version;
    bool core_profile;
    bool is_es;
    bool desktop_core;
    unsigned major;
    unsigned minor;
  } cases[] = {
      {"OpenGL ES 3.2 Mesa 22.3.6", false, true, false, 3, 2},
      {"OpenGL ES 2.0 (build 7)", true, true, false, 2, 0},
      {"4.5 (Core Profile) Mesa 22.3.6", true, false, true, 4, 5},
      {"4.5 (Compatibility Profile)", false, false, false, 4, 5},
      {"2.1 Vendor", true, false, false, 2, 1},
      {"", false, false, false, 0, 0},
      {"OpenGL ES x.y", false, true, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    GLVersionInfo info(c.version, c.core_profile);
    EXPECT_EQ(info.is_es, c.is_es);
    EXPECT_EQ(info.is_desktop_core_profile, c.desktop_core);
    EXPECT_EQ(info.major_version, c.major);
    EXPECT_EQ(info.minor_version, c.minor);
  }
  EXPECT_TRUE(GLVersionInfo("OpenGL ES 3.2", false).IsAtLeastGLES(3, 1));
  EXPECT_FALSE(GLVersionInfo("OpenGL ES 3.0", false).IsAtLeastGLES(3, 1));
  // The number is high enough, but a desktop context does not count as ES.
  EXPECT_FALSE(GLVersionInfo("4.6", true).IsAtLeastGLES(3, 0));
}

TEST(ExtensionListTest, MatchesWholeNamesOnly) {
  // The first name is a prefix of the second, so a plain substring search would also accept
  // "GL_EXT", which must be refused.
  constexpr const char* kList = "GL_EXT_a GL_EXT_ab GL_KHR_b";
  EXPECT_TRUE(HasExtensionName(kList, "GL_EXT_a"));
  EXPECT_TRUE(HasExtensionName(kList, "GL_EXT_ab"));
  EXPECT_TRUE(HasExtensionName(kList, "GL_KHR_b"));
  EXPECT_FALSE(HasExtensionName(kList, "GL_EXT"));
  EXPECT_FALSE(HasExtensionName(kList, "GL_KHR_bc"));
  EXPECT_FALSE(HasExtensionName(kList, ""));
  EXPECT_FALSE(HasExtensionName("", "GL_EXT_a"));
}

}  // namespace
}  // namespace gl
