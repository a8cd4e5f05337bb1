#ifndef PLATFORM_GL_GL_SHARE_GROUP_H_
#define PLATFORM_GL_GL_SHARE_GROUP_H_

#include <vector>

#include "platform/base/memory/ref_counted.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"

namespace gl {

class GLContext;

// The contexts that share textures, buffers, programs and sync objects. A context joins the
// group when it is created and leaves when it goes; the group is held by reference by its
// contexts and their users, from any thread.
class GLShareGroup : public base::RefCountedThreadSafe<GLShareGroup> {
 public:
  GLShareGroup() = default;
  GLShareGroup(const GLShareGroup&) = delete;
  GLShareGroup& operator=(const GLShareGroup&) = delete;

  void AddContext(GLContext* context);
  void RemoveContext(GLContext* context);
  // The native handle of a member to share with, or null when the group is empty.
  void* GetHandle();

 private:
  friend class base::RefCountedThreadSafe<GLShareGroup>;
  ~GLShareGroup() = default;

  base::Lock lock_;
  std::vector<GLContext*> contexts_ GUARDED_BY(lock_);
};

}  // namespace gl

#endif  // PLATFORM_GL_GL_SHARE_GROUP_H_
