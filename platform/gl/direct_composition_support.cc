#include "platform/gl/direct_composition_support.h"

#include <atomic>

namespace gl {
namespace {

// Queried on the compositor thread, set by tests on theirs.
std::atomic<bool> g_overlays_supported{false};
std::atomic<uint32_t> g_r10g10b10a2_flags{0};

}  // namespace

bool AreOverlaysSupportedWin() { return g_overlays_supported.load(std::memory_order_relaxed); }

uint32_t GetOverlaySupportFlags(DXGI_FORMAT format) {
  if (format != DXGI_FORMAT_R10G10B10A2_UNORM) return 0;
  return g_r10g10b10a2_flags.load(std::memory_order_relaxed);
}

void SetOverlaysSupportedForTesting(bool supported) {
  g_overlays_supported.store(supported, std::memory_order_relaxed);
}

void SetOverlaySupportFlagsForTesting(DXGI_FORMAT format, uint32_t flags) {
  if (format == DXGI_FORMAT_R10G10B10A2_UNORM) {
    g_r10g10b10a2_flags.store(flags, std::memory_order_relaxed);
  }
}

}  // namespace gl
