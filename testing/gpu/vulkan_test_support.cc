#include "testing/gpu/vulkan_test_support.h"

namespace gpu {

VulkanImplementation* GetTestVulkanImplementation() {
  // The first call creates it; if that yields null, later calls do not retry.
  static VulkanImplementation* const implementation = VulkanImplementation::Create().release();
  return implementation;
}

}  // namespace gpu
