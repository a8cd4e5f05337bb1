#ifndef PLATFORM_FRAME_RESOURCES_RESOURCE_SETTINGS_H_
#define PLATFORM_FRAME_RESOURCES_RESOURCE_SETTINGS_H_

namespace loom {

// How a client allocates the resources it lends.
struct ResourceSettings {
  bool use_gpu_memory_buffer_resources = false;

  friend bool operator==(const ResourceSettings&, const ResourceSettings&) = default;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_RESOURCES_RESOURCE_SETTINGS_H_
