#include "platform/gl/direct_composition_support.h"

#include <atomic>

namespace gl {
namespace {

// Queried on the compositor thread, set by tests on theirs.
std::atomic<bool> g_overlays_supported{false};
std::atomic<uint32_t> g_r10g10b10a2_flags{0};
std::atomic<uint32_t> g_bgra8_flags{0};
std::atomic<uint32_t> g_nv12_flags{0};
std::atomic<uint32_t> g_yuy2_flags{0};

// The flags kept for `format`; null for a format no overlay takes.
std::atomic<uint32_t>* FlagsOf(DXGI_FORMAT format) {
  switch (format) {
    case DXGI_FORMAT_R10G10B10A2_UNORM:
      return &g_r10g10b10a2_flags;
    case DXGI_FORMAT_B8G8R8A8_UNORM:
      return &g_bgra8_flags;
    case DXGI_FORMAT_NV12:
      return &g_nv12_flags;
    case DXGI_FORMAT_YUY2:
      return &g_yuy2_flags;
    case DXGI_FORMAT_UNKNOWN:
      return nullptr;
  }
  return nullptr;
}

}  // namespace

bool AreOverlaysSupportedWin() { return g_overlays_supported.load(std::memory_order_relaxed); }

uint32_t GetOverlaySupportFlags(DXGI_FORMAT format) {
  std::atomic<uint32_t>* flags = FlagsOf(format);
  return flags ? flags->load(std::memory_order_relaxed) : 0;
}

// The flip-model swap chain of a window's surface keeps two buffers, each keeping its content.
int DirectCompositionRootSurfaceBufferCount() { return 2; }

bool ShouldForceDirectCompositionRootSurfaceFullDamage() { return false; }

void SetOverlaysSupportedForTesting(bool supported) {
  g_overlays_supported.store(supported, std::memory_order_relaxed);
}

void SetOverlaySupportFlagsForTesting(DXGI_FORMAT format, uint32_t flags) {
  if (std::atomic<uint32_t>* kept = FlagsOf(format)) kept->store(flags, std::memory_order_relaxed);
}

}  // namespace gl
