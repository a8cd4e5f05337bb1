#ifndef LOOM_SERVICE_DISPLAY_INK_DELEGATED_INK_DISPATCHER_H_
#define LOOM_SERVICE_DISPLAY_INK_DELEGATED_INK_DISPATCHER_H_

#include <memory>
#include <variant>

#include "loom/service/display/ink/delegated_ink_point_renderer_skia.h"
#include "platform/gfx/delegated_ink_metadata.h"

namespace loom {

// Decides who draws delegated ink: the platform, which gets each frame's metadata with the
// swap, or the renderer's own ink renderer.
class DelegatedInkDispatcher {
 public:
  explicit DelegatedInkDispatcher(bool platform_supports_delegated_ink);
  DelegatedInkDispatcher(const DelegatedInkDispatcher&) = delete;
  DelegatedInkDispatcher& operator=(const DelegatedInkDispatcher&) = delete;
  ~DelegatedInkDispatcher();

  void SetDelegatedInkMetadata(std::unique_ptr<gfx::DelegatedInkMetadata> metadata);
  // The held metadata on the platform path; none otherwise.
  std::unique_ptr<gfx::DelegatedInkMetadata> TakeMetadataForPlatform();
  // Null on the platform path.
  DelegatedInkPointRendererSkia* GetInkRenderer();
  void SetInkRendererForTest(std::unique_ptr<DelegatedInkPointRendererSkia> renderer);

  bool use_skia() const { return use_skia_; }

 private:
  bool use_skia_;
  std::variant<std::unique_ptr<gfx::DelegatedInkMetadata>,
               std::unique_ptr<DelegatedInkPointRendererSkia>>
      ink_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_INK_DELEGATED_INK_DISPATCHER_H_
