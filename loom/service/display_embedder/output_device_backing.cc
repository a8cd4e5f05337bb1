/*
 * Keeps one shared memory region, made on demand and sized for the largest accepted viewport among
 * the registered clients. GetSharedMemoryRegion hands out an existing region without comparing
 * sizes, so a client must call ClientResized after its viewport changes. That call drops a region
 * whose size no longer matches, and the next request makes a new one.
 */
#include "loom/service/display_embedder/output_device_backing.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/base/logging.h"
#include "platform/frame/resources/resource_format.h"
#include "platform/frame/resources/resource_format_utils.h"

namespace loom {

OutputDeviceBacking::OutputDeviceBacking() = default;

OutputDeviceBacking::~OutputDeviceBacking() = default;

// static
std::optional<size_t> OutputDeviceBacking::ViewportBytes(const gfx::Size& viewport_size) {
  if (viewport_size.width() <= 0 || viewport_size.height() <= 0) return std::nullopt;
  const uint64_t bits = static_cast<uint64_t>(viewport_size.width()) * BitsPerPixel(RGBA_8888);
  const uint64_t row_bytes = bits / 8 + (bits % 8 ? 1 : 0);
  const uint64_t height = static_cast<uint64_t>(viewport_size.height());
  // Dividing first keeps the product below from wrapping around.
  if (row_bytes > std::numeric_limits<uint64_t>::max() / height) return std::nullopt;
  const uint64_t bytes = row_bytes * height;
  if (bytes > kMaxViewportBytes) return std::nullopt;
  return static_cast<size_t>(bytes);
}

void OutputDeviceBacking::RegisterClient(Client* client) { clients_.push_back(client); }

void OutputDeviceBacking::UnregisterClient(Client* client) {
  std::erase(clients_, client);
  // The client is already off the list, so it is neither measured nor called back.
  ClientResized();
}

void OutputDeviceBacking::ClientResized() {
  if (GetMaxViewportBytes() == created_size_) return;
  // Canvases go first because they draw into the region dropped next.
  for (Client* client : clients_) client->ReleaseCanvas();
  region_ = base::UnsafeSharedMemoryRegion();
  created_size_ = 0;
}

const base::UnsafeSharedMemoryRegion* OutputDeviceBacking::GetSharedMemoryRegion(
    const gfx::Size& viewport_size) {
  if (!ViewportBytes(viewport_size)) return nullptr;
  if (region_.IsValid()) return &region_;
  const size_t bytes = GetMaxViewportBytes();
  region_ = base::UnsafeSharedMemoryRegion::Create(bytes);
  if (!region_.IsValid()) {
    LOG(ERROR) << "Shared memory region create failed on " << bytes << " bytes";
    return nullptr;
  }
  created_size_ = bytes;
  return &region_;
}

size_t OutputDeviceBacking::GetMaxViewportBytes() const {
  // Starting at 1 keeps the result from ever equalling the 0 that created_size_ holds while there
  // is no region.
  size_t max_bytes = 1;
  for (const Client* client : clients_) {
    max_bytes = std::max(max_bytes, ViewportBytes(client->GetViewportPixelSize()).value_or(0));
  }
  return max_bytes;
}

}  // namespace loom
