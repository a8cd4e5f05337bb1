#ifndef PLATFORM_GL_GL_EXTERNAL_TEXTURE_H_
#define PLATFORM_GL_GL_EXTERNAL_TEXTURE_H_

#include <memory>
#include <utility>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gl/gl_context.h"

namespace gl {

// An external (GL_TEXTURE_EXTERNAL_OES) texture over the storage of a 2-D texture, shared
// through an EGL image: the view through which an image kept as a 2-D texture is sampled where
// an external sampler reads it, as a video stream's images are. It shows what the 2-D texture's
// storage holds, until that storage is specified anew. Lives on the thread of the context that
// was current when it was made, in which it is deleted whatever context is current then.
class ExternalTexture {
 public:
  // The first extension this machine's display or the current context lacks for it, or null
  // when it has them all.
  static const char* MissingExtension();

  // Over level 0 of `texture_2d` of the current context, whose pixels it then shows (the 2-D
  // texture may be deleted afterwards). Null when the image cannot be made.
  static std::unique_ptr<ExternalTexture> FromTexture2D(GLuint texture_2d);

  ExternalTexture(const ExternalTexture&) = delete;
  ExternalTexture& operator=(const ExternalTexture&) = delete;
  ~ExternalTexture();

  GLuint id() const { return id_; }

 private:
  ExternalTexture(EGLImageKHR image, GLuint id, base::scoped_refptr<GLContext> context)
      : image_(image), id_(id), context_(std::move(context)) {}

  EGLImageKHR image_;
  GLuint id_;
  // The context `id_` names a texture of.
  const base::scoped_refptr<GLContext> context_;
};

}  // namespace gl

#endif  // PLATFORM_GL_GL_EXTERNAL_TEXTURE_H_
