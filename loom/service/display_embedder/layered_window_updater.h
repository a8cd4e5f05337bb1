#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_LAYERED_WINDOW_UPDATER_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_LAYERED_WINDOW_UPDATER_H_

#include <memory>

#include "platform/base/callback.h"
#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

// The connection to the browser's drawer of one layered window: the browser maps the pixels
// it is given and draws them into the window when asked.
class LayeredWindowUpdater {
 public:
  virtual ~LayeredWindowUpdater() = default;

  virtual void OnAllocatedSharedMemory(const gfx::Size& pixel_size,
                                       base::UnsafeSharedMemoryRegion region) = 0;
  // `draw_callback` runs once the browser has drawn the whole bitmap; it never runs when the
  // connection closes first.
  virtual void Draw(base::OnceClosure draw_callback) = 0;
  // `handler` runs once, when the connection closes.
  virtual void set_disconnect_handler(base::OnceClosure handler) = 0;
};

// The browser's side of a display that asks for layered-window updaters.
class LayeredWindowDisplayClient {
 public:
  // A new connection whose other end the browser has been sent.
  virtual std::unique_ptr<LayeredWindowUpdater> CreateLayeredWindowUpdater() = 0;

 protected:
  virtual ~LayeredWindowDisplayClient() = default;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_LAYERED_WINDOW_UPDATER_H_
