#ifndef PLATFORM_WIN_CHILD_WINDOW_WIN_H_
#define PLATFORM_WIN_CHILD_WINDOW_WIN_H_

#include <memory>

#include "platform/base/platform_export.h"
#include "platform/win/fake_window.h"
#include "platform/win/windef.h"

namespace gl {

// A window made inside a display's window for a GPU swap chain to present into, covering its
// parent. Lives on the thread that made it.
class LOOM_PLATFORM_EXPORT ChildWindowWin {
 public:
  explicit ChildWindowWin(HWND parent_window);
  ChildWindowWin(const ChildWindowWin&) = delete;
  ChildWindowWin& operator=(const ChildWindowWin&) = delete;
  ~ChildWindowWin();

  // Makes the window; false when the parent is gone.
  [[nodiscard]] bool Initialize();
  // Null before Initialize.
  HWND window() const { return window_ ? window_->hwnd() : nullptr; }
  HWND parent_window() const { return parent_window_; }

 private:
  const HWND parent_window_;
  std::unique_ptr<FakeWindow> window_;
};

}  // namespace gl

#endif  // PLATFORM_WIN_CHILD_WINDOW_WIN_H_
