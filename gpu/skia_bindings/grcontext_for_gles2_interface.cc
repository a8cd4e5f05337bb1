/*
 * Builds a Skia context on a GL interface made from the command buffer client, and attaches it to
 * the context support until destruction. The holder passes itself to the options as the shader
 * error handler, so Skia's compile failures come back to `compileError`. Loss and resource freeing
 * act on the same context, and both do nothing when it could not be made.
 */
#include "gpu/skia_bindings/grcontext_for_gles2_interface.h"

#include "gpu/skia_bindings/gl_bindings_skia_cmd_buffer.h"
#include "gpu/skia_bindings/gr_context_attachment.h"
#include "platform/base/logging.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/gpu/command_buffer/client/context_support.h"

namespace skia_bindings {

GrContextForGLES2Interface::GrContextForGLES2Interface(gpu::gles2::GLES2Interface* gl,
                                                       gpu::ContextSupport* context_support,
                                                       const gpu::Capabilities& capabilities,
                                                       size_t max_resource_cache_bytes,
                                                       size_t max_glyph_cache_texture_bytes,
                                                       bool support_bilerp_from_glyph_atlas)
    : context_support_(context_support) {
  GrContextOptions options =
      CompositorGrContextOptions(capabilities, max_glyph_cache_texture_bytes, this);
  // Set after the shared compositor options are built, as that call takes no such parameter; the
  // options must be complete before `MakeGL` receives them.
  options.fAllowBilerpFromGlyphAtlas = support_bilerp_from_glyph_atlas;
  gr_context_ =
      GrDirectContext::MakeGL(MakeGrGLInterfaceForCommandBuffer(gl, context_support), options);
  AttachGrContext(gr_context_.get(), max_resource_cache_bytes, context_support_);
}

GrContextForGLES2Interface::~GrContextForGLES2Interface() {
  DetachGrContext(gr_context_, context_support_);
}

void GrContextForGLES2Interface::AbandonOnContextLoss() {
  if (gr_context_) gr_context_->abandonContext();
}

void GrContextForGLES2Interface::FreeGpuResources() {
  if (!gr_context_) return;
  // Traced only past the null check, so an event means that a context was there to free.
  TRACE_EVENT_INSTANT0("gpu", "GrContext::freeGpuResources", TRACE_EVENT_SCOPE_THREAD);
  gr_context_->freeGpuResources();
}

void GrContextForGLES2Interface::compileError(const char* shader, const char* errors) {
  LOG(ERROR) << "Skia shader compilation error\n"
             << "------------------------\n"
             << shader << "\nErrors:\n"
             << errors;
}

}  // namespace skia_bindings
