#ifndef PLATFORM_GPU_TEXTURE_IN_USE_RESPONSE_H_
#define PLATFORM_GPU_TEXTURE_IN_USE_RESPONSE_H_

#include <cstdint>

namespace gpu {

// Whether the window system still reads a texture that was shown as an overlay.
struct TextureInUseResponse {
  uint32_t texture = 0;
  bool in_use = false;

  friend bool operator==(const TextureInUseResponse&, const TextureInUseResponse&) = default;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_TEXTURE_IN_USE_RESPONSE_H_
