#ifndef PLATFORM_SKIA_GR_BACKEND_RENDER_TARGET_H_
#define PLATFORM_SKIA_GR_BACKEND_RENDER_TARGET_H_

#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/dawn/webgpu.h"
#include "platform/skia/gr_types.h"
#include "platform/vulkan/vulkan_types.h"

// A GL framebuffer: its name (0 for the default framebuffer) and sized storage format.
struct GrGLFramebufferInfo {
  GrGLuint fFBOID = 0;
  GrGLenum fFormat = 0;
};

// A Vulkan image as the drawing library is told of it.
struct GrVkImageInfo {
  VkImage fImage = nullptr;
  VkImageLayout fImageLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  VkImageTiling fImageTiling = VK_IMAGE_TILING_OPTIMAL;
  VkFormat fFormat = VK_FORMAT_UNDEFINED;
  VkImageUsageFlags fImageUsageFlags = 0;
  uint32_t fSampleCount = 1;
  uint32_t fLevelCount = 0;
};

// A WebGPU texture view to render into.
struct GrDawnRenderTargetInfo {
  WGPUTextureView fTextureView = nullptr;
  WGPUTextureFormat fFormat = WGPUTextureFormat_Undefined;
  uint32_t fLevelCount = 0;
};

// Where a flush leaves a Vulkan image: its layout and the queue family that owns it.
class GrBackendSurfaceMutableState {
 public:
  GrBackendSurfaceMutableState(VkImageLayout layout, uint32_t queue_family_index)
      : layout_(layout), queue_family_index_(queue_family_index) {}

  VkImageLayout vk_image_layout() const { return layout_; }
  uint32_t queue_family_index() const { return queue_family_index_; }

 private:
  VkImageLayout layout_;
  uint32_t queue_family_index_;
};

// Something outside the drawing library's own textures that it renders into: a GL framebuffer,
// a Vulkan image or a WebGPU texture view. The default value is invalid.
class LOOM_PLATFORM_EXPORT GrBackendRenderTarget {
 public:
  GrBackendRenderTarget() = default;
  GrBackendRenderTarget(int width, int height, int sample_count, int stencil_bits,
                        const GrGLFramebufferInfo& info);
  GrBackendRenderTarget(int width, int height, const GrVkImageInfo& info);
  GrBackendRenderTarget(int width, int height, int sample_count, int stencil_bits,
                        const GrDawnRenderTargetInfo& info);

  bool isValid() const { return valid_; }
  int width() const { return width_; }
  int height() const { return height_; }
  GrBackendApi backend() const { return backend_; }
  bool getGLFramebufferInfo(GrGLFramebufferInfo* info) const;
  bool getVkImageInfo(GrVkImageInfo* info) const;
  bool getDawnRenderTargetInfo(GrDawnRenderTargetInfo* info) const;
  // Tells the target its Vulkan image was moved to `layout` outside the library.
  void setVkImageLayout(VkImageLayout layout) { vk_info_.fImageLayout = layout; }

 private:
  bool valid_ = false;
  int width_ = 0;
  int height_ = 0;
  GrBackendApi backend_ = GrBackendApi::kOpenGL;
  GrGLFramebufferInfo gl_info_;
  GrVkImageInfo vk_info_;
  GrDawnRenderTargetInfo dawn_info_;
};

#endif  // PLATFORM_SKIA_GR_BACKEND_RENDER_TARGET_H_
