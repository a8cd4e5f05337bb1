#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_BUFFER_QUEUE_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_BUFFER_QUEUE_H_

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/sequence_checker.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/gpu_fence_handle.h"
#include "platform/gpu/mailbox.h"
#include "platform/gpu/sync_token.h"
#include "platform/win/windef.h"

namespace gpu {
class SharedImageInterface;
}

namespace loom {

// A small pool of shared images that a display draws into and presents one after another: the
// buffer being drawn, the swapped ones waiting to be shown, the one on screen and free ones.
// Each buffer remembers the damage it missed since it was last drawn.
class BufferQueue {
 public:
  // Supplies the token after which freed buffers may be destroyed.
  class SyncTokenProvider {
   public:
    virtual ~SyncTokenProvider() = default;
    virtual gpu::SyncToken GenSyncToken() = 0;
  };

  struct AllocatedSurface {
    gpu::Mailbox mailbox;
    // Waited on before drawing into the buffer again.
    gfx::GpuFenceHandle release_fence;
    // The area not redrawn in this buffer since it was last drawn.
    gfx::Rect damage;
  };

  BufferQueue(gpu::SharedImageInterface* sii, HWND surface_handle);
  BufferQueue(const BufferQueue&) = delete;
  BufferQueue& operator=(const BufferQueue&) = delete;
  virtual ~BufferQueue();

  virtual void SetSyncTokenProvider(SyncTokenProvider* sync_token_provider);
  // The buffer to draw into, taken or created on the first call of a frame; a zero mailbox
  // when none could be created. A new buffer's creation token goes to `creation_sync_token`;
  // `release_fence`, when given, receives a copy of the current buffer's release fence.
  virtual gpu::Mailbox GetCurrentBuffer(gpu::SyncToken* creation_sync_token,
                                        gfx::GpuFenceHandle* release_fence);
  virtual gfx::Rect CurrentBufferDamage() const;
  virtual void SwapBuffers(const gfx::Rect& damage);
  virtual void PageFlipComplete(gfx::GpuFenceHandle release_fence);
  virtual void FreeAllSurfaces();
  // True when anything changed; all buffers are then freed.
  virtual bool Reshape(const gfx::Size& size, const gfx::ColorSpace& color_space,
                       gfx::BufferFormat format);

  void SetMaxBuffers(size_t max) { max_buffers_ = max; }

  size_t max_buffers() const { return max_buffers_; }
  size_t allocated_count() const { return allocated_count_; }
  const std::optional<gfx::BufferFormat>& format() const { return format_; }

 private:
  std::unique_ptr<AllocatedSurface> GetNextSurface(gpu::SyncToken* creation_sync_token);
  void FreeSurface(std::unique_ptr<AllocatedSurface> surface, const gpu::SyncToken& sync_token);

  gpu::SharedImageInterface* const sii_;
  gfx::Size size_;
  gfx::ColorSpace color_space_;
  size_t max_buffers_ = 3;
  size_t allocated_count_ = 0;
  std::optional<gfx::BufferFormat> format_;
  std::unique_ptr<AllocatedSurface> current_surface_;
  std::unique_ptr<AllocatedSurface> displayed_surface_;
  std::vector<std::unique_ptr<AllocatedSurface>> available_surfaces_;
  // Oldest first; entries freed while in flight stay as nulls so page flips keep matching swaps.
  std::deque<std::unique_ptr<AllocatedSurface>> in_flight_surfaces_;
  const HWND surface_handle_;
  SyncTokenProvider* sync_token_provider_ = nullptr;

  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_BUFFER_QUEUE_H_
