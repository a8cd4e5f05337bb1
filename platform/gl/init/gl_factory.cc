/*
 * Makes EGL surfaces and GL contexts by constructing the object and, for pbuffers and contexts,
 * initializing it before it is handed out.
 */
#include "platform/gl/init/gl_factory.h"

#include "platform/gl/gl_display_egl.h"
#include "platform/gl/gl_share_group.h"
#include "platform/gl/gl_surface_egl.h"

namespace gl::init {

base::scoped_refptr<GLSurface> CreateOffscreenGLSurface(const gfx::Size& size) {
  return CreateOffscreenGLSurfaceWithFormat(size, GLSurfaceFormat());
}

base::scoped_refptr<GLSurface> CreateOffscreenGLSurfaceWithFormat(const gfx::Size& size,
                                                                  GLSurfaceFormat format) {
  GLDisplayEGL* display = GLDisplayEGL::GetInstance();
  if (!display) return nullptr;
  // Both conditions must hold: a 0x0 size without the extension falls through to the pbuffer path
  // and asks for a 0x0 pbuffer.
  if (size.IsEmpty() && display->HasExtension("EGL_KHR_surfaceless_context"))
    return base::MakeRefCounted<SurfacelessEGL>(size, format);
  auto surface = base::MakeRefCounted<PbufferGLSurfaceEGL>(size, format);
  if (!surface->Initialize()) return nullptr;
  return surface;
}

base::scoped_refptr<GLContext> CreateGLContext(GLShareGroup* share_group,
                                               GLSurface* compatible_surface,
                                               const GLContextAttribs& attribs) {
  auto context = base::MakeRefCounted<GLContext>(base::scoped_refptr<GLShareGroup>(share_group));
  // Returning null drops the reference held by `context`, so the caller does not get a context
  // whose initialization failed.
  if (!context->Initialize(compatible_surface, attribs)) return nullptr;
  return context;
}

}  // namespace gl::init
