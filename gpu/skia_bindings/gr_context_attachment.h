#ifndef GPU_SKIA_BINDINGS_GR_CONTEXT_ATTACHMENT_H_
#define GPU_SKIA_BINDINGS_GR_CONTEXT_ATTACHMENT_H_

#include <cstddef>

#include "platform/gpu/capabilities.h"
#include "platform/skia/gr_context_options.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_ref_cnt.h"

namespace gpu {
class ContextSupport;
}  // namespace gpu

namespace skia_bindings {

// The options of a Skia context that a GPU context hosts: the glyph atlas, stencil use and
// caching the compositor chooses, with `handler` told of shader errors.
GrContextOptions CompositorGrContextOptions(const gpu::Capabilities& capabilities,
                                            size_t max_glyph_cache_texture_bytes,
                                            GrContextOptions::ShaderErrorHandler* handler);

// Sets the cache limit of a context that was made and hands it to `context_support`.
void AttachGrContext(GrDirectContext* gr_context, size_t max_resource_cache_bytes,
                     gpu::ContextSupport* context_support);
// Releases and abandons `gr_context` (if any), takes it back from `context_support`, then
// drops it.
void DetachGrContext(sk_sp<GrDirectContext>& gr_context, gpu::ContextSupport* context_support);

}  // namespace skia_bindings

#endif  // GPU_SKIA_BINDINGS_GR_CONTEXT_ATTACHMENT_H_
