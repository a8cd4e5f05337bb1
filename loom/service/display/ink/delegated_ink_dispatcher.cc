/*
 * Routes delegated ink metadata to one of two holders, fixed at construction: a slot that
 * TakeMetadataForPlatform empties, or a Skia ink renderer owned here. The constructor makes the
 * variant's alternative match use_skia_, and the methods that reach in by index check for it
 * first.
 */
#include "loom/service/display/ink/delegated_ink_dispatcher.h"

#include <utility>

#include "platform/base/check.h"
#include "platform/frame/settings/delegated_ink_features.h"

namespace loom {

DelegatedInkDispatcher::DelegatedInkDispatcher(bool platform_supports_delegated_ink)
    : use_skia_(!(platform_supports_delegated_ink && features::ShouldUsePlatformDelegatedInk())) {
  // Otherwise the variant keeps its default, the first alternative with a null metadata pointer.
  if (use_skia_) ink_ = std::make_unique<DelegatedInkPointRendererSkia>();
}

DelegatedInkDispatcher::~DelegatedInkDispatcher() = default;

void DelegatedInkDispatcher::SetDelegatedInkMetadata(
    std::unique_ptr<gfx::DelegatedInkMetadata> metadata) {
  if (use_skia_) {
    CHECK(std::holds_alternative<std::unique_ptr<DelegatedInkPointRendererSkia>>(ink_));
    std::get<1>(ink_)->SetDelegatedInkMetadata(std::move(metadata));
    return;
  }
  CHECK(std::holds_alternative<std::unique_ptr<gfx::DelegatedInkMetadata>>(ink_));
  std::get<0>(ink_) = std::move(metadata);
}

std::unique_ptr<gfx::DelegatedInkMetadata> DelegatedInkDispatcher::TakeMetadataForPlatform() {
  if (use_skia_) return nullptr;
  CHECK(std::holds_alternative<std::unique_ptr<gfx::DelegatedInkMetadata>>(ink_));
  // The move leaves the slot null but on the same alternative, so a second take before new
  // metadata gives null.
  return std::move(std::get<0>(ink_));
}

DelegatedInkPointRendererSkia* DelegatedInkDispatcher::GetInkRenderer() {
  if (!use_skia_) return nullptr;
  CHECK(std::holds_alternative<std::unique_ptr<DelegatedInkPointRendererSkia>>(ink_));
  return std::get<1>(ink_).get();
}

void DelegatedInkDispatcher::SetInkRendererForTest(
    std::unique_ptr<DelegatedInkPointRendererSkia> renderer) {
  ink_ = std::move(renderer);
}

}  // namespace loom
