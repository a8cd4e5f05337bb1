/*
 * Makes a Skia context over a WebGPU device, hands it to the context support, and takes it back on
 * destruction. With no device, the constructor still runs through, leaving `gr_context_` null.
 */
#include "gpu/skia_bindings/grcontext_for_dawn_device.h"

#include "gpu/skia_bindings/gr_context_attachment.h"
#include "platform/dawn/webgpu.h"
#include "platform/gpu/command_buffer/client/webgpu_interface.h"

namespace skia_bindings {

GrContextForDawnDevice::GrContextForDawnDevice(gpu::webgpu::WebGPUInterface* webgpu,
                                               gpu::ContextSupport* context_support,
                                               const gpu::Capabilities& capabilities,
                                               size_t max_resource_cache_bytes,
                                               size_t max_glyph_cache_texture_bytes)
    : context_support_(context_support) {
  const GrContextOptions options =
      CompositorGrContextOptions(capabilities, max_glyph_cache_texture_bytes, this);
  WGPUDevice device = webgpu->GetDevice();
  if (device) {
    // Replaces the callback the device had, so errors that no error scope catches go nowhere. A
    // null device skips this call, which needs a device to act on.
    wgpuDeviceSetUncapturedErrorCallback(
        device, [](WGPUErrorType, const char*, void*) {}, nullptr);
  }
  gr_context_ = GrDirectContext::MakeDawn(device, options);
  AttachGrContext(gr_context_.get(), max_resource_cache_bytes, context_support_);
}

GrContextForDawnDevice::~GrContextForDawnDevice() {
  DetachGrContext(gr_context_, context_support_);
}

}  // namespace skia_bindings
