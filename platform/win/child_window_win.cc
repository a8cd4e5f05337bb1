/*
 * Sizes an in-memory window to its parent once, in Initialize; a dead parent handle fails, leaving
 * window() null if nothing was made.
 */
#include "platform/win/child_window_win.h"

namespace gl {

ChildWindowWin::ChildWindowWin(HWND parent_window) : parent_window_(parent_window) {}

ChildWindowWin::~ChildWindowWin() = default;

bool ChildWindowWin::Initialize() {
  const FakeWindow* parent = FakeWindow::FromHwnd(parent_window_);
  if (!parent) return false;
  window_ = std::make_unique<FakeWindow>(parent->width(), parent->height());
  return true;
}

}  // namespace gl
