#ifndef PLATFORM_GL_DCOMP_SURFACE_REGISTRY_H_
#define PLATFORM_GL_DCOMP_SURFACE_REGISTRY_H_

#include <cstddef>
#include <map>

#include "platform/base/memory/scoped_fd.h"
#include "platform/base/platform_export.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/base/unguessable_token.h"

namespace gl {

// The process's DirectComposition surfaces that the browser registered, each kept under the
// token it was answered with until it is unregistered or taken by the video output that shows
// it. The browser may register without end, so the registry holds a bounded number of handles.
// Any thread.
class LOOM_PLATFORM_EXPORT DCOMPSurfaceRegistry {
 public:
  static constexpr size_t kMaxSurfaces = 1024;

  static DCOMPSurfaceRegistry* GetInstance();

  DCOMPSurfaceRegistry() = default;
  DCOMPSurfaceRegistry(const DCOMPSurfaceRegistry&) = delete;
  DCOMPSurfaceRegistry& operator=(const DCOMPSurfaceRegistry&) = delete;

  // Always a new token; the surface is kept only while fewer than kMaxSurfaces are (a surface
  // beyond that is closed, and its token finds nothing).
  base::UnguessableToken RegisterDCOMPSurfaceHandle(base::ScopedFD surface);
  // Closes the surface kept under `token`, if any.
  void UnregisterDCOMPSurfaceHandle(const base::UnguessableToken& token);
  // The surface kept under `token`, which the registry then forgets; invalid when none is.
  base::ScopedFD TakeDCOMPSurfaceHandle(const base::UnguessableToken& token);

  size_t size() const;

 private:
  mutable base::Lock lock_;
  std::map<base::UnguessableToken, base::ScopedFD> surfaces_ GUARDED_BY(lock_);
};

}  // namespace gl

#endif  // PLATFORM_GL_DCOMP_SURFACE_REGISTRY_H_
