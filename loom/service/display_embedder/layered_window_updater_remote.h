#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_LAYERED_WINDOW_UPDATER_REMOTE_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_LAYERED_WINDOW_UPDATER_REMOTE_H_

#include "loom/privileged/wire/layered_window_updater.weft.h"
#include "loom/service/display_embedder/layered_window_updater.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/remote.h"

namespace loom {

// The browser's drawer of a layered window reached over its pipe. A draw callback runs when the
// browser's reply arrives, and is dropped unrun when the pipe closes first.
class LayeredWindowUpdaterRemote : public LayeredWindowUpdater {
 public:
  // `browser` must be valid: the display client made its pipe.
  explicit LayeredWindowUpdaterRemote(weft::PendingRemote<wire::LayeredWindowUpdater> browser);
  ~LayeredWindowUpdaterRemote() override;

  // LayeredWindowUpdater:
  void OnAllocatedSharedMemory(const gfx::Size& pixel_size,
                               base::UnsafeSharedMemoryRegion region) override;
  void Draw(base::OnceClosure draw_callback) override;
  void set_disconnect_handler(base::OnceClosure handler) override;

 private:
  weft::Remote<wire::LayeredWindowUpdater> browser_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_LAYERED_WINDOW_UPDATER_REMOTE_H_
