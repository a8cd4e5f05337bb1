/*
 * The constructor decides whether a switch is needed and sets `owner_` only once it has succeeded;
 * the destructor reads that field to know whether there is anything to undo.
 */
#include "platform/gl/scoped_owner_current.h"

#include "platform/base/logging.h"
#include "platform/gl/gl_surface_egl.h"

namespace gl {
namespace {

// The owner's group is tested for null first, as two different contexts without a group would
// otherwise compare equal.
bool SeesObjectsOf(const GLContext* current, const GLContext* owner) {
  if (!current) return false;
  if (current == owner) return true;
  return owner->share_group() && current->share_group() == owner->share_group();
}

}  // namespace

ScopedOwnerCurrent::ScopedOwnerCurrent(GLContext* owner) {
  if (!owner) return;
  GLContext* const current = GLContext::GetCurrent();
  if (SeesObjectsOf(current, owner)) {
    succeeded_ = true;
    return;
  }
  // Saved before MakeCurrent below replaces them.
  previous_ = current;
  previous_surface_ = current ? current->current_surface() : nullptr;
  // Any surface does for deleting and reading objects; the owner's own may be gone.
  owner_surface_ = base::MakeRefCounted<SurfacelessEGL>(gfx::Size(), GLSurfaceFormat());
  // On failure `owner_` stays null, so the destructor switches nothing back.
  if (!owner->MakeCurrent(owner_surface_.get())) return;
  owner_ = owner;
  succeeded_ = true;
}

ScopedOwnerCurrent::~ScopedOwnerCurrent() {
  if (!owner_) return;
  if (!previous_) {
    owner_->ReleaseCurrent(owner_surface_.get());
  } else if (!previous_->MakeCurrent(previous_surface_.get())) {
    LOG(ERROR) << "the context current before deleting another's GL objects is current no more";
  }
}

}  // namespace gl
