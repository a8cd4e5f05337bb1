#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_OUTPUT_DEVICE_BACKING_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_OUTPUT_DEVICE_BACKING_H_

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

// One shared-memory backing for every direct software device of the process, sized for the
// largest of their viewports, so that several windows need one allocation. Compositor thread.
class OutputDeviceBacking {
 public:
  // Viewports above this many bytes get no backing.
  static constexpr size_t kMaxViewportBytes = 0x20000000;

  class Client {
   public:
    virtual const gfx::Size& GetViewportPixelSize() const = 0;
    // The backing is about to be replaced: stop drawing into it.
    virtual void ReleaseCanvas() = 0;

   protected:
    virtual ~Client() = default;
  };

  OutputDeviceBacking();
  OutputDeviceBacking(const OutputDeviceBacking&) = delete;
  OutputDeviceBacking& operator=(const OutputDeviceBacking&) = delete;
  ~OutputDeviceBacking();

  void RegisterClient(Client* client);
  void UnregisterClient(Client* client);
  // Drops the backing when the largest viewport changed; every client releases its canvas.
  void ClientResized();
  // The backing for a client of `viewport_size`, made when there is none; null for a size
  // that gets none or when shared memory cannot be had.
  const base::UnsafeSharedMemoryRegion* GetSharedMemoryRegion(const gfx::Size& viewport_size);
  // The largest accepted viewport byte count of the clients, and at least 1.
  size_t GetMaxViewportBytes() const;

  // The byte count of a viewport; none for an empty one, one that overflows or one that is
  // too large.
  static std::optional<size_t> ViewportBytes(const gfx::Size& viewport_size);

 private:
  std::vector<Client*> clients_;
  base::UnsafeSharedMemoryRegion region_;
  size_t created_size_ = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_OUTPUT_DEVICE_BACKING_H_
