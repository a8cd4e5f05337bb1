#ifndef PLATFORM_GL_GL_VERSION_INFO_H_
#define PLATFORM_GL_GL_VERSION_INFO_H_

#include <string_view>

namespace gl {

// What a context's GL_VERSION string says about it.
struct GLVersionInfo {
  // Parses "OpenGL ES M.m ..." (ES) or "M.m[.r] ... [Core Profile]" (desktop); `is_core_profile`
  // is what the context's profile mask reports, for desktop contexts.
  GLVersionInfo(std::string_view version, bool is_core_profile);

  bool IsAtLeastGLES(unsigned want_major, unsigned want_minor) const;

  bool is_es = false;
  bool is_desktop_core_profile = false;
  unsigned major_version = 0;
  unsigned minor_version = 0;
};

}  // namespace gl

#endif  // PLATFORM_GL_GL_VERSION_INFO_H_
