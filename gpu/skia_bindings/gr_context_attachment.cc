/*
 * Picks the options for a Skia context and ties the context to, or unties it from, the support
 * object that reports state changes to it. The support object gets a raw pointer, so detaching
 * must come before the owner lets the context go. Both steps do nothing for a null context.
 */
#include "gpu/skia_bindings/gr_context_attachment.h"

#include "platform/gpu/command_buffer/client/context_support.h"

namespace skia_bindings {

GrContextOptions CompositorGrContextOptions(const gpu::Capabilities& capabilities,
                                            size_t max_glyph_cache_texture_bytes,
                                            GrContextOptions::ShaderErrorHandler* handler) {
  GrContextOptions options;
  options.fGlyphCacheTextureMaximumBytes = max_glyph_cache_texture_bytes;
  options.fAvoidStencilBuffers = capabilities.avoid_stencil_buffers;
  options.fAllowPathMaskCaching = false;
  options.fSharpenMipmappedTextures = true;
  options.fShaderErrorHandler = handler;
  options.fInternalMultisampleCount = 0;
  return options;
}

void AttachGrContext(GrDirectContext* gr_context, size_t max_resource_cache_bytes,
                     gpu::ContextSupport* context_support) {
  if (!gr_context) return;
  gr_context->setResourceCacheLimit(max_resource_cache_bytes);
  context_support->SetGrContext(gr_context);
}

void DetachGrContext(sk_sp<GrDirectContext>& gr_context, gpu::ContextSupport* context_support) {
  if (!gr_context) return;
  gr_context->releaseResourcesAndAbandonContext();
  // Cleared before the reference is dropped, which may destroy the context and would leave this
  // pointer dangling.
  context_support->SetGrContext(nullptr);
  gr_context = nullptr;
}

}  // namespace skia_bindings
