/*
 * Wraps a 2-D texture's storage in an EGL image and binds that image to a new external texture, so
 * both names reach the same pixels. FromTexture2D first runs MissingExtension, which settles that
 * a display, a current context and the entry points exist; the code after it, the destructor
 * included, uses them unchecked. The context reference kept in the object lets the destructor
 * delete the texture where its name is valid.
 */
#include "platform/gl/gl_external_texture.h"

#include <cstdint>

#include "platform/gl/gl_context.h"
#include "platform/gl/gl_display_egl.h"
#include "platform/gl/scoped_owner_current.h"

namespace gl {
namespace {

// Extension entry points, looked up once.
struct ImageProcs {
  PFNEGLCREATEIMAGEKHRPROC create = nullptr;
  PFNEGLDESTROYIMAGEKHRPROC destroy = nullptr;
  PFNGLEGLIMAGETARGETTEXTURE2DOESPROC target_texture = nullptr;
};

const ImageProcs& Procs() {
  static const ImageProcs procs{
      reinterpret_cast<PFNEGLCREATEIMAGEKHRPROC>(eglGetProcAddress("eglCreateImageKHR")),
      reinterpret_cast<PFNEGLDESTROYIMAGEKHRPROC>(eglGetProcAddress("eglDestroyImageKHR")),
      reinterpret_cast<PFNGLEGLIMAGETARGETTEXTURE2DOESPROC>(
          eglGetProcAddress("glEGLImageTargetTexture2DOES"))};
  return procs;
}

}  // namespace

// static
const char* ExternalTexture::MissingExtension() {
  GLDisplayEGL* display = GLDisplayEGL::GetInstance();
  if (!display) return "EGL";
  for (const char* name : {"EGL_KHR_image_base", "EGL_KHR_gl_texture_2D_image"}) {
    if (!display->HasExtension(name)) return name;
  }
  GLContext* context = GLContext::GetCurrent();
  if (!context) return "a current GL context";
  // Context extensions can be asked for only once a context is known to be current, so these names
  // come after the display's.
  for (const char* name : {"GL_OES_EGL_image", "GL_OES_EGL_image_external"}) {
    if (!context->HasExtension(name)) return name;
  }
  // The looked-up pointers are tested last, since an entry point can be non-null for an extension
  // that is not supported.
  const ImageProcs& procs = Procs();
  if (!procs.create || !procs.destroy || !procs.target_texture) return "EGL image entry points";
  return nullptr;
}

// static
std::unique_ptr<ExternalTexture> ExternalTexture::FromTexture2D(GLuint texture_2d) {
  if (MissingExtension()) return nullptr;
  const EGLDisplay display = GLDisplayEGL::GetInstance()->display();
  const EGLint attributes[] = {EGL_GL_TEXTURE_LEVEL_KHR, 0, EGL_NONE};
  // EGLClientBuffer is a pointer type, so the texture's name is widened to pointer size before the
  // cast.
  const EGLImageKHR image = Procs().create(
      display, static_cast<EGLContext>(GLContext::GetCurrent()->GetHandle()), EGL_GL_TEXTURE_2D_KHR,
      reinterpret_cast<EGLClientBuffer>(static_cast<uintptr_t>(texture_2d)), attributes);
  if (image == EGL_NO_IMAGE_KHR) return nullptr;
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_EXTERNAL_OES, id);
  Procs().target_texture(GL_TEXTURE_EXTERNAL_OES, image);
  // The active unit's external binding is left at 0, whatever was bound before the call.
  glBindTexture(GL_TEXTURE_EXTERNAL_OES, 0);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &id);
    Procs().destroy(display, image);
    return nullptr;
  }
  return std::unique_ptr<ExternalTexture>(new ExternalTexture(image, id, GLContext::GetCurrent()));
}

ExternalTexture::~ExternalTexture() {
  // Texture names belong to a context, so the delete is skipped when the owner cannot be made
  // current. The image belongs to the display and is destroyed either way.
  ScopedOwnerCurrent owner(context_.get());
  if (owner.succeeded()) glDeleteTextures(1, &id_);
  Procs().destroy(GLDisplayEGL::GetInstance()->display(), image_);
}

}  // namespace gl
