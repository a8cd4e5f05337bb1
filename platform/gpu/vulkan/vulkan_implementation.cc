/*
 * Brings up the Vulkan instance, picks the CPU device that everything runs on, and keeps a table
 * from window to presentation surface. Creating a surface enters it in the table, and the
 * surface's destructor takes it out again through RemoveViewSurface. The table holds plain
 * pointers; the caller owns the surfaces. ReadWindow uses the table to reach a window's swap
 * chain.
 */
#include "platform/gpu/vulkan/vulkan_implementation.h"

#include <vector>

#include "platform/base/logging.h"

namespace gpu {

// static
std::unique_ptr<VulkanImplementation> VulkanImplementation::Create() {
  VkApplicationInfo app_info{.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO,
                             .pApplicationName = "loom",
                             .apiVersion = VK_API_VERSION_1_1};
  const VkInstanceCreateInfo create_info{.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO,
                                         .pApplicationInfo = &app_info};
  VkInstance instance = VK_NULL_HANDLE;
  const VkResult result = vkCreateInstance(&create_info, nullptr, &instance);
  if (result != VK_SUCCESS) {
    LOG(ERROR) << "No Vulkan instance: vkCreateInstance failed with " << result;
    return nullptr;
  }
  // From here the object owns the instance, so returning null below destroys it too.
  std::unique_ptr<VulkanImplementation> implementation(new VulkanImplementation(instance));
  if (!implementation->PickPhysicalDevice()) {
    LOG(ERROR) << "No Vulkan CPU device with a graphics queue";
    return nullptr;
  }
  return implementation;
}

VulkanImplementation::~VulkanImplementation() { vkDestroyInstance(instance_, nullptr); }

bool VulkanImplementation::PickPhysicalDevice() {
  uint32_t count = 0;
  // The first call asks only for the count, the second fills the list. A list that grew in between
  // yields VK_INCOMPLETE, which counts as failure here.
  if (vkEnumeratePhysicalDevices(instance_, &count, nullptr) != VK_SUCCESS) return false;
  std::vector<VkPhysicalDevice> devices(count);
  if (vkEnumeratePhysicalDevices(instance_, &count, devices.data()) != VK_SUCCESS) return false;
  for (VkPhysicalDevice device : devices) {
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(device, &properties);
    // The display draws on the CPU driver only, whatever else is installed.
    if (properties.deviceType != VK_PHYSICAL_DEVICE_TYPE_CPU) continue;
    uint32_t family_count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(device, &family_count, nullptr);
    std::vector<VkQueueFamilyProperties> families(family_count);
    vkGetPhysicalDeviceQueueFamilyProperties(device, &family_count, families.data());
    for (uint32_t i = 0; i < family_count; ++i) {
      // The first graphics family of the first suitable device wins; a CPU device without one is
      // passed over.
      if (!(families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT)) continue;
      physical_device_ = device;
      queue_family_index_ = i;
      api_version_ = properties.apiVersion;
      vendor_id_ = properties.vendorID;
      device_id_ = properties.deviceID;
      return true;
    }
  }
  return false;
}

std::unique_ptr<VulkanSurface> VulkanImplementation::CreateViewSurface(HWND window) {
  if (!window) return nullptr;
  base::AutoLock lock(surfaces_lock_);
  // One surface per window: a second would overwrite the first's entry, and destroying either
  // would then remove it.
  if (surfaces_.count(window)) return nullptr;
  auto surface = std::make_unique<VulkanSurface>(this, window, params_.format, params_.image_count);
  surfaces_[window] = surface.get();
  return surface;
}

void VulkanImplementation::RemoveViewSurface(HWND window) {
  base::AutoLock lock(surfaces_lock_);
  // Erasing a window that has no entry does nothing.
  surfaces_.erase(window);
}

bool VulkanImplementation::ReadWindow(HWND window, gfx::Size* size, std::vector<uint32_t>* pixels) {
  VulkanSwapChain* swap_chain = nullptr;
  {
    base::AutoLock lock(surfaces_lock_);
    auto it = surfaces_.find(window);
    if (it == surfaces_.end()) return false;
    // The lock covers only the lookup. The pointer is used after it is released, which relies on
    // the caller being on the display's thread, where the surface is reshaped and destroyed.
    swap_chain = it->second->swap_chain();
  }
  if (!swap_chain) return false;
  *size = swap_chain->size();
  *pixels = swap_chain->ReadScreen();
  // An empty read counts as failure, though the size has already been written by then.
  return !pixels->empty();
}

}  // namespace gpu
