#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_DISPLAY_CLIENT_LAYERED_WINDOWS_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_DISPLAY_CLIENT_LAYERED_WINDOWS_H_

#include <memory>

#include "loom/privileged/wire/display_client.weft.h"
#include "loom/service/display_embedder/layered_window_updater.h"

namespace loom {

// Asks the browser's display client for each layered-window updater: the receiving end of a new
// pipe goes to the browser, the calling end drives the software output device.
class DisplayClientLayeredWindows : public LayeredWindowDisplayClient {
 public:
  // `display_client` outlives this object.
  explicit DisplayClientLayeredWindows(wire::DisplayClient* display_client);
  ~DisplayClientLayeredWindows() override;

  // LayeredWindowDisplayClient:
  std::unique_ptr<LayeredWindowUpdater> CreateLayeredWindowUpdater() override;

 private:
  wire::DisplayClient* const display_client_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_DISPLAY_CLIENT_LAYERED_WINDOWS_H_
