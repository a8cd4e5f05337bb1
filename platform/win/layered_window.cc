/*
 * Looks up the fake window behind a handle; an unknown handle counts as not layered.
 */
#include "platform/win/layered_window.h"

#include "platform/win/fake_window.h"

namespace loom {

bool NeedsToUseLayerWindow(HWND window) {
  const FakeWindow* fake = FakeWindow::FromHwnd(window);
  return fake && fake->layered();
}

}  // namespace loom
