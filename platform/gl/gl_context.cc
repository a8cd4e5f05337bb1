/*
 * Wraps a native EGL context and tracks, per thread, which wrapper is current and on which
 * surface. Initialize creates the native context, MakeCurrent binds it, and the first successful
 * bind also reads the version and extensions, which GL reports only for a current context. The
 * thread's pointer and the context's surface pointer are plain pointers that own nothing, so they
 * are updated along with each EGL bind or release.
 */
#include "platform/gl/gl_context.h"

#include <vector>

#include "platform/base/logging.h"
#include "platform/gl/extension_list.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gl/gl_display_egl.h"
#include "platform/gl/gl_share_group.h"
#include "platform/gl/gl_surface.h"

namespace gl {
namespace {

thread_local GLContext* g_current_context = nullptr;

}  // namespace

GLContext::GLContext(base::scoped_refptr<GLShareGroup> share_group)
    : share_group_(std::move(share_group)) {}

GLContext::~GLContext() {
  if (share_group_) share_group_->RemoveContext(this);
  // Initialize never succeeded, so there is nothing native to destroy. Past this point the display
  // is known to exist, since the context was created on it.
  if (!context_) return;
  GLDisplayEGL* display = GLDisplayEGL::GetInstance();
  // EGL defers destroying a context that is still current, so it is released first, and the
  // thread's pointer is cleared before it can dangle.
  if (g_current_context == this) {
    eglMakeCurrent(display->display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    g_current_context = nullptr;
  }
  eglDestroyContext(display->display(), context_);
}

// static
GLContext* GLContext::GetCurrent() { return g_current_context; }

bool GLContext::Initialize(GLSurface* compatible_surface, const GLContextAttribs& attribs) {
  GLDisplayEGL* display = GLDisplayEGL::GetInstance();
  // A second call fails rather than replacing, and leaking, the existing native context.
  if (!display || context_) return false;
  std::vector<EGLint> attributes = {EGL_CONTEXT_MAJOR_VERSION, attribs.client_major_es_version,
                                    EGL_CONTEXT_MINOR_VERSION, attribs.client_minor_es_version};
  if (attribs.robust_buffer_access && display->HasExtension("EGL_EXT_create_context_robustness")) {
    attributes.insert(attributes.end(), {EGL_CONTEXT_OPENGL_ROBUST_ACCESS_EXT, EGL_TRUE});
  }
  if (attribs.lose_context_on_reset && display->HasExtension("EGL_EXT_create_context_robustness")) {
    attributes.insert(attributes.end(), {EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY_EXT,
                                         EGL_LOSE_CONTEXT_ON_RESET_EXT});
  }
  // The list ends at EGL_NONE, so the optional pairs have to be inserted before it.
  attributes.push_back(EGL_NONE);
  // Without a configuration the context can draw into surfaces of any format (RGBA8 or 565).
  const EGLConfig config =
      display->HasExtension("EGL_KHR_no_config_context") ? EGL_NO_CONFIG_KHR : display->config();
  void* share = share_group_ ? share_group_->GetHandle() : nullptr;
  context_ = eglCreateContext(display->display(), config, share ? share : EGL_NO_CONTEXT,
                              attributes.data());
  if (context_ == EGL_NO_CONTEXT) {
    LOG(ERROR) << "eglCreateContext failed: 0x" << std::hex << eglGetError();
    context_ = nullptr;
    return false;
  }
  // Joins the group only after creation succeeded, so a failed context is not added as one to
  // share with.
  if (share_group_) share_group_->AddContext(this);
  return true;
}

bool GLContext::MakeCurrent(GLSurface* surface) {
  if (!context_ || !surface) return false;
  EGLSurface egl_surface = surface->GetHandle();
  if (!eglMakeCurrent(GLDisplayEGL::GetInstance()->display(), egl_surface, egl_surface,
                      context_)) {
    LOG(ERROR) << "eglMakeCurrent failed: 0x" << std::hex << eglGetError();
    return false;
  }
  // EGL has just unbound the thread's previous context, so its record of a surface is dropped too.
  // When this same context merely changes surface, the assignment below is enough.
  if (g_current_context && g_current_context != this) g_current_context->current_surface_ = nullptr;
  g_current_context = this;
  current_surface_ = surface;
  // Runs once per context, and before the surface's hook, which can then already rely on the
  // version and extensions.
  if (!version_info_) ReadVersionAndExtensions();
  return surface->OnMakeCurrent(this);
}

void GLContext::ReleaseCurrent(GLSurface* surface) {
  // A null `surface` releases this context from whichever surface it is on. If the context is not
  // current here, or is on another surface, nothing changes.
  if (!IsCurrent(surface)) return;
  eglMakeCurrent(GLDisplayEGL::GetInstance()->display(), EGL_NO_SURFACE, EGL_NO_SURFACE,
                 EGL_NO_CONTEXT);
  g_current_context = nullptr;
  current_surface_ = nullptr;
}

bool GLContext::IsCurrent(GLSurface* surface) const {
  if (g_current_context != this) return false;
  return !surface || surface == current_surface_;
}

bool GLContext::HasExtension(const char* name) const {
  // Answers false for every name until the context has first been made current, because the list
  // is still empty.
  return HasExtensionName(extensions_, name);
}

void GLContext::ReadVersionAndExtensions() {
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // A missing version string is parsed as an empty one, so `version_info_` is set regardless and
  // MakeCurrent does not read again.
  version_info_ = std::make_unique<GLVersionInfo>(version ? version : "", false);
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    if (!extensions_.empty()) extensions_ += ' ';
    extensions_ += reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
  }
}

}  // namespace gl
