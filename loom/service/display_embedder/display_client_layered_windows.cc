/*
 * Makes one pipe per updater and wraps the calling end in a LayeredWindowUpdaterRemote that the
 * caller owns.
 */
#include "loom/service/display_embedder/display_client_layered_windows.h"

#include <utility>

#include "loom/privileged/wire/layered_window_updater.weft.h"
#include "loom/service/display_embedder/layered_window_updater_remote.h"
#include "platform/weft/pending_remote.h"

namespace loom {

DisplayClientLayeredWindows::DisplayClientLayeredWindows(wire::DisplayClient* display_client)
    : display_client_(display_client) {}

DisplayClientLayeredWindows::~DisplayClientLayeredWindows() = default;

std::unique_ptr<LayeredWindowUpdater> DisplayClientLayeredWindows::CreateLayeredWindowUpdater() {
  weft::PendingRemote<wire::LayeredWindowUpdater> updater;
  // Creating the pipe fills `updater` with the calling end, so this has to come before the move
  // below.
  display_client_->CreateLayeredWindowUpdater(updater.InitWithNewPipeAndPassReceiver());
  return std::make_unique<LayeredWindowUpdaterRemote>(std::move(updater));
}

}  // namespace loom
