#include "platform/gpu/config/gpu_info_collector.h"

#include <optional>
#include <string>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/dawn/webgpu.h"
#include "platform/gl/direct_composition_support.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_surface.h"
#include "platform/gl/init/gl_factory.h"
#include "platform/gpu/config/vulkan_device_info.h"

namespace gpu {
namespace {

// The overlay support flags' bits, as the window system reports them.
constexpr uint32_t kOverlaySupportDirect = 0x1;
constexpr uint32_t kOverlaySupportScaling = 0x2;

OverlaySupport ToOverlaySupport(uint32_t flags) {
  if (flags & kOverlaySupportScaling) return OverlaySupport::kScaling;
  if (flags & kOverlaySupportDirect) return OverlaySupport::kDirect;
  return OverlaySupport::kNone;
}

std::string GetGLString(GLenum name) {
  const GLubyte* value = glGetString(name);
  return value ? reinterpret_cast<const char*>(value) : std::string();
}

// Puts back the context (and surface) current on the thread when it was made.
class ScopedRestoreCurrent {
 public:
  ScopedRestoreCurrent()
      : context_(gl::GLContext::GetCurrent()),
        surface_(context_ ? context_->current_surface() : nullptr) {}
  ~ScopedRestoreCurrent() {
    if (context_) (void)context_->MakeCurrent(surface_.get());
  }

 private:
  const base::scoped_refptr<gl::GLContext> context_;
  const base::scoped_refptr<gl::GLSurface> surface_;
};

// A machine without PCI ids for its GPU (a CPU driver) is known by what its Vulkan driver says.
void CollectDeviceFromVulkan(GPUInfo::GPUDevice* gpu) {
  if (gpu->vendor_id != 0) return;
  const std::optional<VulkanDeviceInfo>& vulkan = GetVulkanDeviceInfo();
  if (vulkan) *gpu = vulkan->device;
}

}  // namespace

bool CollectGraphicsInfoGL(GPUInfo* gpu_info) {
  CollectDeviceFromVulkan(&gpu_info->gpu);
  ScopedRestoreCurrent restore;
  base::scoped_refptr<gl::GLSurface> surface = gl::init::CreateOffscreenGLSurface(gfx::Size());
  if (!surface) return false;
  base::scoped_refptr<gl::GLContext> context =
      gl::init::CreateGLContext(nullptr, surface.get(), gl::GLContextAttribs());
  if (!context || !context->MakeCurrent(surface.get())) return false;
  gpu_info->gl_vendor = GetGLString(GL_VENDOR);
  gpu_info->gl_renderer = GetGLString(GL_RENDERER);
  gpu_info->gl_version = GetGLString(GL_VERSION);
  context->ReleaseCurrent(surface.get());
  return true;
}

void CollectDawnInfo(const GpuPreferences&, std::vector<std::string>* dawn_info_list) {
  // The WebGPU layer has at most one adapter, and no toggles to report.
  const std::optional<dawn::AdapterProperties> adapter = dawn::GetAdapterProperties();
  if (!adapter) return;
  dawn_info_list->push_back(adapter->adapter_type + " " + adapter->backend_type + " backend");
  dawn_info_list->push_back(adapter->name + " - " + adapter->driver_description);
}

void CollectHardwareOverlayInfo(OverlayInfo* overlay_info) {
  // No compositor of the window system takes the display's layers here.
  overlay_info->direct_composition = false;
  overlay_info->supports_overlays = gl::AreOverlaysSupportedWin();
  overlay_info->yuy2_overlay_support =
      ToOverlaySupport(gl::GetOverlaySupportFlags(DXGI_FORMAT_YUY2));
  overlay_info->nv12_overlay_support =
      ToOverlaySupport(gl::GetOverlaySupportFlags(DXGI_FORMAT_NV12));
  overlay_info->bgra8_overlay_support =
      ToOverlaySupport(gl::GetOverlaySupportFlags(DXGI_FORMAT_B8G8R8A8_UNORM));
  overlay_info->rgb10a2_overlay_support =
      ToOverlaySupport(gl::GetOverlaySupportFlags(DXGI_FORMAT_R10G10B10A2_UNORM));
}

}  // namespace gpu
