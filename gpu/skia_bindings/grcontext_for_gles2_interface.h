#ifndef GPU_SKIA_BINDINGS_GRCONTEXT_FOR_GLES2_INTERFACE_H_
#define GPU_SKIA_BINDINGS_GRCONTEXT_FOR_GLES2_INTERFACE_H_

#include <cstddef>

#include "platform/gpu/capabilities.h"
#include "platform/skia/gr_context_options.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_ref_cnt.h"

namespace gpu {
class ContextSupport;
namespace gles2 {
class GLES2Interface;
}  // namespace gles2
}  // namespace gpu

namespace skia_bindings {

// Makes and owns a Skia context that draws through a command buffer's GL client, attached to
// the context support from construction to destruction so that the client can reset it. Logs
// Skia's shader compilation errors. Lives on the thread that owns the GL context; `gl` and
// `context_support` must outlive it.
class GrContextForGLES2Interface : public GrContextOptions::ShaderErrorHandler {
 public:
  GrContextForGLES2Interface(gpu::gles2::GLES2Interface* gl, gpu::ContextSupport* context_support,
                             const gpu::Capabilities& capabilities, size_t max_resource_cache_bytes,
                             size_t max_glyph_cache_texture_bytes,
                             bool support_bilerp_from_glyph_atlas);
  GrContextForGLES2Interface(const GrContextForGLES2Interface&) = delete;
  GrContextForGLES2Interface& operator=(const GrContextForGLES2Interface&) = delete;
  ~GrContextForGLES2Interface() override;

  // Null when Skia could not make a context over the interface.
  GrDirectContext* gr_context() const { return gr_context_.get(); }

  // The GL context is lost: the Skia context is abandoned, though still owned.
  void AbandonOnContextLoss();
  void FreeGpuResources();

  // GrContextOptions::ShaderErrorHandler:
  void compileError(const char* shader, const char* errors) override;

 private:
  sk_sp<GrDirectContext> gr_context_;
  gpu::ContextSupport* const context_support_;
};

}  // namespace skia_bindings

#endif  // GPU_SKIA_BINDINGS_GRCONTEXT_FOR_GLES2_INTERFACE_H_
