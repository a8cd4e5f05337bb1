#ifndef PLATFORM_GL_GL_CONTEXT_H_
#define PLATFORM_GL_GL_CONTEXT_H_

#include <memory>
#include <string>

#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/gl/gl_version_info.h"

namespace gl {

class GLShareGroup;
class GLSurface;

// What a context is asked to be.
struct GLContextAttribs {
  int client_major_es_version = 3;
  int client_minor_es_version = 0;
  // Out-of-bounds buffer reads return zero instead of undefined values.
  bool robust_buffer_access = false;
  // A reset of the GPU loses the context (reported by GetGraphicsResetStatus).
  bool lose_context_on_reset = true;
};

// An OpenGL ES context of the process's EGL display. Current on at most one thread at a time;
// held by reference.
class LOOM_PLATFORM_EXPORT GLContext : public base::RefCountedThreadSafe<GLContext> {
 public:
  explicit GLContext(base::scoped_refptr<GLShareGroup> share_group);
  GLContext(const GLContext&) = delete;
  GLContext& operator=(const GLContext&) = delete;

  // The context current on the calling thread, or null.
  static GLContext* GetCurrent();

  // Creates the native context, sharing with the group's others; `compatible_surface` tells
  // the pixel format it will draw into.
  [[nodiscard]] bool Initialize(GLSurface* compatible_surface, const GLContextAttribs& attribs);

  [[nodiscard]] bool MakeCurrent(GLSurface* surface);
  void ReleaseCurrent(GLSurface* surface);
  // Current on this thread, and on `surface` when it is not null.
  bool IsCurrent(GLSurface* surface) const;

  void* GetHandle() const { return context_; }
  GLShareGroup* share_group() const { return share_group_.get(); }
  GLSurface* current_surface() const { return current_surface_; }
  // Known once the context was first made current.
  const GLVersionInfo* GetVersionInfo() const { return version_info_.get(); }
  // The context's GL extensions, space-separated; filled once the context was first current.
  const std::string& GetExtensions() const { return extensions_; }
  bool HasExtension(const char* name) const;

 private:
  friend class base::RefCountedThreadSafe<GLContext>;
  ~GLContext();

  void ReadVersionAndExtensions();

  base::scoped_refptr<GLShareGroup> share_group_;
  void* context_ = nullptr;
  GLSurface* current_surface_ = nullptr;
  std::unique_ptr<GLVersionInfo> version_info_;
  std::string extensions_;
};

}  // namespace gl

#endif  // PLATFORM_GL_GL_CONTEXT_H_
