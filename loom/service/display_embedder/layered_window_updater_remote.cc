/*
 * Passes each layered-window call straight on to the browser through one bound remote, moving the
 * memory region and the callbacks into the call so that the caller keeps neither.
 */
#include "loom/service/display_embedder/layered_window_updater_remote.h"

#include <utility>

#include "platform/base/check.h"

namespace loom {

LayeredWindowUpdaterRemote::LayeredWindowUpdaterRemote(
    weft::PendingRemote<wire::LayeredWindowUpdater> browser)
    : browser_(std::move(browser)) {
  // Every method below calls through this remote unchecked, so an unbound one stops here.
  CHECK(browser_.is_bound());
}

LayeredWindowUpdaterRemote::~LayeredWindowUpdaterRemote() = default;

void LayeredWindowUpdaterRemote::OnAllocatedSharedMemory(const gfx::Size& pixel_size,
                                                         base::UnsafeSharedMemoryRegion region) {
  browser_->OnAllocatedSharedMemory(pixel_size, std::move(region));
}

void LayeredWindowUpdaterRemote::Draw(base::OnceClosure draw_callback) {
  browser_->Draw(std::move(draw_callback));
}

void LayeredWindowUpdaterRemote::set_disconnect_handler(base::OnceClosure handler) {
  browser_.set_disconnect_handler(std::move(handler));
}

}  // namespace loom
