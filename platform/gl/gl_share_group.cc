/*
 * Keeps contexts as plain pointers in joining order, under one lock; GetHandle takes the
 * longest-standing member.
 */
#include "platform/gl/gl_share_group.h"

#include <algorithm>

#include "platform/gl/gl_context.h"

namespace gl {

void GLShareGroup::AddContext(GLContext* context) {
  base::AutoLock hold(lock_);
  contexts_.push_back(context);
}

void GLShareGroup::RemoveContext(GLContext* context) {
  base::AutoLock hold(lock_);
  // Drops each entry for the context, and does nothing when there is none.
  contexts_.erase(std::remove(contexts_.begin(), contexts_.end(), context), contexts_.end());
}

void* GLShareGroup::GetHandle() {
  base::AutoLock hold(lock_);
  return contexts_.empty() ? nullptr : contexts_.front()->GetHandle();
}

}  // namespace gl
