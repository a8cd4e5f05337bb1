#ifndef GPU_SKIA_BINDINGS_GLES2_IMPLEMENTATION_WITH_SKIA_RESET_H_
#define GPU_SKIA_BINDINGS_GLES2_IMPLEMENTATION_WITH_SKIA_RESET_H_

#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/gpu/command_buffer/client/call_then.h"
#include "platform/gpu/command_buffer/client/gles2_entry_points.h"
#include "platform/gpu/command_buffer/client/gles2_implementation.h"
#include "platform/skia/gr_types.h"

class GrDirectContext;

namespace skia_bindings {

// The command buffer's GL client for a context that hosts a Skia context: a GL call that
// changes state Skia caches tells the Skia context which part is stale, unless Skia made the
// call itself (its calls are bracketed by the Skia notifications). Lives on the thread that owns
// the GL context; Skia's calls never nest.
class GLES2ImplementationWithSkiaReset : public gpu::gles2::GLES2Implementation {
 public:
  using GLES2Implementation::GLES2Implementation;
  GLES2ImplementationWithSkiaReset(const GLES2ImplementationWithSkiaReset&) = delete;
  GLES2ImplementationWithSkiaReset& operator=(const GLES2ImplementationWithSkiaReset&) = delete;
  ~GLES2ImplementationWithSkiaReset() override;

  // gpu::ContextSupport:
  bool HasGrContextSupport() const override { return true; }
  void SetGrContext(GrDirectContext* gr) override { gr_context_ = gr; }
  void WillCallGLFromSkia() override { calling_from_skia_ = true; }
  void DidCallGLFromSkia() override { calling_from_skia_ = false; }

  // gpu::gles2::GLES2Interface: each call that changes cached state, followed (or, where the
  // state depends on the first argument, preceded) by the reset of that state.
#define LOOM_SKIA_RESET_AFTER(R, name, params, args, state)                   \
  R name params override {                                                    \
    return ResetAfter(state, [&] { return GLES2Implementation::name args; }); \
  }
#define LOOM_SKIA_RESET_BEFORE(R, name, params, args, state_of)          \
  R name params override {                                               \
    ResetGrContextIfNeeded(state_of(LOOM_SKIA_RESET_FIRST_ARGUMENT args)); \
    return GLES2Implementation::name args;                               \
  }
#define LOOM_SKIA_RESET_FIRST_ARGUMENT(first, ...) first
#define LOOM_SKIA_RESET_None(R, name, params, args)
#define LOOM_SKIA_RESET_TextureBinding(...) \
  LOOM_SKIA_RESET_AFTER(__VA_ARGS__, kTextureBinding_GrGLBackendState)
#define LOOM_SKIA_RESET_RenderTarget(...) \
  LOOM_SKIA_RESET_AFTER(__VA_ARGS__, kRenderTarget_GrGLBackendState)
#define LOOM_SKIA_RESET_Vertex(...) LOOM_SKIA_RESET_AFTER(__VA_ARGS__, kVertex_GrGLBackendState)
#define LOOM_SKIA_RESET_VertexAndMisc(...) \
  LOOM_SKIA_RESET_AFTER(__VA_ARGS__, kVertex_GrGLBackendState | kMisc_GrGLBackendState)
#define LOOM_SKIA_RESET_Blend(...) LOOM_SKIA_RESET_AFTER(__VA_ARGS__, kBlend_GrGLBackendState)
#define LOOM_SKIA_RESET_Misc(...) LOOM_SKIA_RESET_AFTER(__VA_ARGS__, kMisc_GrGLBackendState)
#define LOOM_SKIA_RESET_MSAAEnable(...) \
  LOOM_SKIA_RESET_AFTER(__VA_ARGS__, kMSAAEnable_GrGLBackendState)
#define LOOM_SKIA_RESET_PixelStore(...) \
  LOOM_SKIA_RESET_AFTER(__VA_ARGS__, kPixelStore_GrGLBackendState)
#define LOOM_SKIA_RESET_View(...) LOOM_SKIA_RESET_AFTER(__VA_ARGS__, kView_GrGLBackendState)
#define LOOM_SKIA_RESET_Stencil(...) LOOM_SKIA_RESET_AFTER(__VA_ARGS__, kStencil_GrGLBackendState)
#define LOOM_SKIA_RESET_Program(...) LOOM_SKIA_RESET_AFTER(__VA_ARGS__, kProgram_GrGLBackendState)
#define LOOM_SKIA_RESET_BufferTarget(...) LOOM_SKIA_RESET_BEFORE(__VA_ARGS__, BufferTargetState)
#define LOOM_SKIA_RESET_Capability(...) LOOM_SKIA_RESET_BEFORE(__VA_ARGS__, CapabilityState)
#define LOOM_SKIA_RESET_OVERRIDE(R, name, params, args, egl, state) \
  LOOM_SKIA_RESET_##state(R, name, params, args)
  LOOM_GLES2_ENTRY_POINTS(LOOM_SKIA_RESET_OVERRIDE)
#undef LOOM_SKIA_RESET_OVERRIDE
#undef LOOM_SKIA_RESET_Capability
#undef LOOM_SKIA_RESET_BufferTarget
#undef LOOM_SKIA_RESET_Program
#undef LOOM_SKIA_RESET_Stencil
#undef LOOM_SKIA_RESET_View
#undef LOOM_SKIA_RESET_PixelStore
#undef LOOM_SKIA_RESET_MSAAEnable
#undef LOOM_SKIA_RESET_Misc
#undef LOOM_SKIA_RESET_Blend
#undef LOOM_SKIA_RESET_VertexAndMisc
#undef LOOM_SKIA_RESET_Vertex
#undef LOOM_SKIA_RESET_RenderTarget
#undef LOOM_SKIA_RESET_TextureBinding
#undef LOOM_SKIA_RESET_None
#undef LOOM_SKIA_RESET_FIRST_ARGUMENT
#undef LOOM_SKIA_RESET_BEFORE
#undef LOOM_SKIA_RESET_AFTER

 private:
  // The cached state that binding a buffer to `target` changes.
  static uint32_t BufferTargetState(GLenum target);
  // The cached state that enabling or disabling `capability` changes.
  static uint32_t CapabilityState(GLenum capability);

  void ResetGrContextIfNeeded(uint32_t state);
  template <typename Call>
  std::invoke_result_t<Call> ResetAfter(uint32_t state, Call call) {
    return gpu::gles2::CallThen(std::move(call), [this, state] { ResetGrContextIfNeeded(state); });
  }

  GrDirectContext* gr_context_ = nullptr;
  bool calling_from_skia_ = false;
};

}  // namespace skia_bindings

#endif  // GPU_SKIA_BINDINGS_GLES2_IMPLEMENTATION_WITH_SKIA_RESET_H_
