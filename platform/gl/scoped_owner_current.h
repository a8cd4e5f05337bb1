#ifndef PLATFORM_GL_SCOPED_OWNER_CURRENT_H_
#define PLATFORM_GL_SCOPED_OWNER_CURRENT_H_

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_surface.h"

namespace gl {

// For work on GL objects that `owner` made (deleting them, reading them back): GL names mean
// something only in the context, or share group, that made them. Makes `owner` current on the
// calling thread, surfaceless, unless the current context already sees its objects, and makes
// the previous context (or none) current again, on its surface, when it goes.
class LOOM_PLATFORM_EXPORT ScopedOwnerCurrent {
 public:
  explicit ScopedOwnerCurrent(GLContext* owner);
  ScopedOwnerCurrent(const ScopedOwnerCurrent&) = delete;
  ScopedOwnerCurrent& operator=(const ScopedOwnerCurrent&) = delete;
  ~ScopedOwnerCurrent();

  // Whether the current context sees `owner`'s objects: false when there is no owner or it
  // could not be made current here (it is current on another thread, or it has no native
  // context).
  bool succeeded() const { return succeeded_; }

 private:
  // Set only when `owner` had to be made current.
  base::scoped_refptr<GLContext> owner_;
  base::scoped_refptr<GLSurface> owner_surface_;
  base::scoped_refptr<GLContext> previous_;
  base::scoped_refptr<GLSurface> previous_surface_;
  bool succeeded_ = false;
};

}  // namespace gl

#endif  // PLATFORM_GL_SCOPED_OWNER_CURRENT_H_
