/*
 * Holds the options, size limit and texture store that a context shares with whoever keeps a
 * reference to its proxy.
 */
#include "platform/skia/gr_context_thread_safe_proxy.h"

#include <GLES2/gl2.h>

#include "platform/skia/gpu/color_type_formats.h"
#include "platform/skia/gpu/texture_store.h"

GrContextThreadSafeProxy::GrContextThreadSafeProxy(const GrContextOptions& options,
                                                   int max_render_target_size)
    : options_(options),
      max_render_target_size_(max_render_target_size),
      textures_(sk_make_sp<skia_gpu::TextureStore>()) {}

GrContextThreadSafeProxy::~GrContextThreadSafeProxy() = default;

GrBackendFormat GrContextThreadSafeProxy::defaultBackendFormat(SkColorType color_type,
                                                               GrRenderable renderable) const {
  GrGLenum format = skia_gpu::GLFormatFor(color_type);
  // MakeGL() would also give an invalid format for 0, but one with texture type k2D, which does
  // not compare equal to a default GrBackendFormat.
  if (!format) return GrBackendFormat();
  return GrBackendFormat::MakeGL(format, GL_TEXTURE_2D);
}
