/*
 * Collects the names of a GL context's extensions and judges whether a table of GL entry points is
 * complete enough to use. The functions handed in may be empty, so each is tested before it is
 * called or counted. Extension names are gathered, sorted and only then published, and lookups
 * depend on that order.
 */
#include "platform/skia/gr_gl_interface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// The OpenGL ES major version a GL_VERSION string names ("OpenGL ES 3.2 ..."); 0 when it
// names none.
int GLESMajorVersion(const char* version) {
  int major = 0;
  int minor = 0;
  // Both numbers must parse: "OpenGL ES 3.2 Mesa" gives 3, while "4.6.0" or "OpenGL ES-CM 1.1"
  // gives 0 and takes the single-string path in init.
  if (!version || std::sscanf(version, "OpenGL ES %d.%d", &major, &minor) != 2) return 0;
  return major;
}

void AddNames(const char* list, std::vector<std::string>& names) {
  std::istringstream words(list);
  for (std::string name; words >> name;) names.push_back(name);
}

}  // namespace

bool GrGLExtensions::init(GrGLStandard standard, GetStringFn get_string, GetStringiFn get_stringi,
                          GetIntegervFn get_integerv, EGLQueryStringFn egl_query_string,
                          void* egl_display) {
  initialized_ = false;
  names_.clear();
  if (standard == kNone_GrGLStandard || !get_string) return false;
  const char* version = reinterpret_cast<const char*>(get_string(GL_VERSION));
  // Collected apart from names_, so that a failure halfway leaves the object empty and
  // uninitialized.
  std::vector<std::string> names;
  if (GLESMajorVersion(version) >= 3) {
    if (!get_stringi || !get_integerv) return false;
    GLint count = 0;
    get_integerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
      const char* name = reinterpret_cast<const char*>(get_stringi(GL_EXTENSIONS, i));
      if (!name) return false;
      names.push_back(name);
    }
  } else {
    const char* list = reinterpret_cast<const char*>(get_string(GL_EXTENSIONS));
    if (!list) return false;
    AddNames(list, names);
  }
  if (egl_query_string && egl_display) {
    // EGL_EXTENSIONS.
    if (const char* list = egl_query_string(egl_display, 0x3055)) AddNames(list, names);
  }
  // has() searches by halves, so the GL and EGL names must be sorted together; a name in both
  // lists stays twice.
  std::sort(names.begin(), names.end());
  names_ = std::move(names);
  initialized_ = true;
  return true;
}

bool GrGLExtensions::has(const char* name) const {
  return std::binary_search(names_.begin(), names_.end(), std::string(name));
}

int GrGLInterface::filledEntryCount() const {
  int count = 0;
#define GR_GL_COUNT_ENTRY(name, signature) count += fFunctions.f##name ? 1 : 0;
  GR_GL_INTERFACE_ENTRIES(GR_GL_COUNT_ENTRY)
#undef GR_GL_COUNT_ENTRY
  return count;
}

bool GrGLInterface::validate() const {
  if (fStandard == kNone_GrGLStandard) return false;
  // An empty table passes; with only fGetString filled the count is 1 and the check below fails at
  // fGetIntegerv.
  if (filledEntryCount() == 0) return true;
  const Functions& f = fFunctions;
  return f.fGetString && f.fGetIntegerv && f.fGetError && f.fActiveTexture && f.fBindTexture &&
         f.fBindBuffer && f.fBufferData && f.fBindFramebuffer && f.fCreateProgram &&
         f.fCreateShader && f.fShaderSource && f.fCompileShader && f.fLinkProgram &&
         f.fUseProgram && f.fClear && f.fDrawArrays && f.fDrawElements && f.fViewport &&
         f.fScissor && f.fEnable && f.fDisable && f.fTexImage2D && f.fReadPixels && f.fFlush &&
         f.fFinish;
}
