/*
 * Turns a version string into numbers and flags: an ES prefix is noted and cut off, then the
 * leading number pair is read. "OpenGL ES 3.2 Mesa" leaves "3.2 Mesa", which gives 3 and 2.
 */
#include "platform/gl/gl_version_info.h"

#include <charconv>

namespace gl {
namespace {

// Reads "M.m" at the front of `text`; leaves the numbers at 0 when it is not there.
void ParseMajorMinor(std::string_view text, unsigned* major, unsigned* minor) {
  const char* end = text.data() + text.size();
  auto [after_major, major_error] = std::from_chars(text.data(), end, *major);
  // The end test comes before the dereference, so text such as "4" is not read past its end.
  if (major_error != std::errc() || after_major == end || *after_major != '.') {
    *major = 0;
    return;
  }
  // For "4.x" the major number is already 4, so both are reset.
  if (std::from_chars(after_major + 1, end, *minor).ec != std::errc()) *major = *minor = 0;
}

}  // namespace

GLVersionInfo::GLVersionInfo(std::string_view version, bool is_core_profile) {
  constexpr std::string_view kEsPrefix = "OpenGL ES ";
  is_es = version.substr(0, kEsPrefix.size()) == kEsPrefix;
  if (is_es) version.remove_prefix(kEsPrefix.size());
  ParseMajorMinor(version, &major_version, &minor_version);
  is_desktop_core_profile = !is_es && major_version >= 3 && is_core_profile;
}

bool GLVersionInfo::IsAtLeastGLES(unsigned want_major, unsigned want_minor) const {
  return is_es && (major_version > want_major ||
                   (major_version == want_major && minor_version >= want_minor));
}

}  // namespace gl
