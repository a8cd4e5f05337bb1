/*
 * Calls glBindTexture only when a context is current, and leaves the new binding in place.
 */
#include "platform/gpu/command_buffer/service/texture_base.h"

#include "platform/gl/gl_bindings.h"
#include "platform/gl/gl_context.h"

namespace gpu {

void TextureBase::BindInCurrentContext() const {
  if (gl::GLContext::GetCurrent()) glBindTexture(target_, service_id_);
}

}  // namespace gpu
