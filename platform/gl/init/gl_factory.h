#ifndef PLATFORM_GL_INIT_GL_FACTORY_H_
#define PLATFORM_GL_INIT_GL_FACTORY_H_

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_surface.h"
#include "platform/gl/gl_surface_format.h"

namespace gl {

class GLShareGroup;

namespace init {

// An offscreen surface: surfaceless (framebuffer objects only) for an empty size, else a
// pbuffer of that size. Null when EGL cannot make it.
LOOM_PLATFORM_EXPORT base::scoped_refptr<GLSurface> CreateOffscreenGLSurface(const gfx::Size& size);
LOOM_PLATFORM_EXPORT base::scoped_refptr<GLSurface> CreateOffscreenGLSurfaceWithFormat(
    const gfx::Size& size, GLSurfaceFormat format);

// A context in `share_group` (may be null) that draws into surfaces like `compatible_surface`.
// Null when EGL refuses it.
LOOM_PLATFORM_EXPORT base::scoped_refptr<GLContext> CreateGLContext(
    GLShareGroup* share_group, GLSurface* compatible_surface, const GLContextAttribs& attribs);

}  // namespace init
}  // namespace gl

#endif  // PLATFORM_GL_INIT_GL_FACTORY_H_
