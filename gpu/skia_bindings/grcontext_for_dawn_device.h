#ifndef GPU_SKIA_BINDINGS_GRCONTEXT_FOR_DAWN_DEVICE_H_
#define GPU_SKIA_BINDINGS_GRCONTEXT_FOR_DAWN_DEVICE_H_

#include <cstddef>

#include "platform/gpu/capabilities.h"
#include "platform/skia/gr_context_options.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_ref_cnt.h"

namespace gpu {
class ContextSupport;
namespace webgpu {
class WebGPUInterface;
}  // namespace webgpu
}  // namespace gpu

namespace skia_bindings {

// Makes and owns a Skia context over the Dawn device of `webgpu`, attached to the context
// support from construction to destruction. The device's uncaptured errors are dropped.
// `context_support` must outlive it.
class GrContextForDawnDevice : public GrContextOptions::ShaderErrorHandler {
 public:
  GrContextForDawnDevice(gpu::webgpu::WebGPUInterface* webgpu, gpu::ContextSupport* context_support,
                         const gpu::Capabilities& capabilities, size_t max_resource_cache_bytes,
                         size_t max_glyph_cache_texture_bytes);
  GrContextForDawnDevice(const GrContextForDawnDevice&) = delete;
  GrContextForDawnDevice& operator=(const GrContextForDawnDevice&) = delete;
  ~GrContextForDawnDevice() override;

  // Null when Skia could not make a context over the device.
  GrDirectContext* gr_context() const { return gr_context_.get(); }

  // GrContextOptions::ShaderErrorHandler: Dawn reports its own shader errors.
  void compileError(const char* shader, const char* errors) override {}

 private:
  sk_sp<GrDirectContext> gr_context_;
  gpu::ContextSupport* const context_support_;
};

}  // namespace skia_bindings

#endif  // GPU_SKIA_BINDINGS_GRCONTEXT_FOR_DAWN_DEVICE_H_
