/*
 * Keeps file descriptors in a token-keyed map, with one lock guarding each access. Registering
 * moves a descriptor in, and either unregistering or taking removes it, so a token works at most
 * once. Ownership moves with the ScopedFD: a taken descriptor belongs to the caller, a dropped one
 * is closed here.
 */
#include "platform/gl/dcomp_surface_registry.h"

#include <utility>

#include "platform/base/logging.h"

namespace gl {

// static
DCOMPSurfaceRegistry* DCOMPSurfaceRegistry::GetInstance() {
  // Lives as long as the process: handles may arrive until it ends.
  static auto* const registry = new DCOMPSurfaceRegistry();
  return registry;
}

base::UnguessableToken DCOMPSurfaceRegistry::RegisterDCOMPSurfaceHandle(base::ScopedFD surface) {
  const base::UnguessableToken token = base::UnguessableToken::Create();
  base::AutoLock lock(lock_);
  // At the limit the map stays unchanged and `surface` still owns the descriptor, so destroying
  // the parameter closes it. The caller gets a token either way and cannot tell the cases apart
  // from it.
  if (surfaces_.size() >= kMaxSurfaces) {
    LOG(ERROR) << "Too many DirectComposition surfaces registered; closing the new one";
    return token;
  }
  surfaces_.emplace(token, std::move(surface));
  return token;
}

void DCOMPSurfaceRegistry::UnregisterDCOMPSurfaceHandle(const base::UnguessableToken& token) {
  // Declared before the lock so that it is destroyed after it: the descriptor is closed once the
  // lock is released, and other threads do not wait for the close.
  base::ScopedFD closed;
  base::AutoLock lock(lock_);
  auto it = surfaces_.find(token);
  if (it == surfaces_.end()) return;
  closed = std::move(it->second);
  surfaces_.erase(it);
}

base::ScopedFD DCOMPSurfaceRegistry::TakeDCOMPSurfaceHandle(const base::UnguessableToken& token) {
  base::AutoLock lock(lock_);
  auto it = surfaces_.find(token);
  if (it == surfaces_.end()) return base::ScopedFD();
  base::ScopedFD surface = std::move(it->second);
  surfaces_.erase(it);
  return surface;
}

size_t DCOMPSurfaceRegistry::size() const {
  base::AutoLock lock(lock_);
  return surfaces_.size();
}

}  // namespace gl
