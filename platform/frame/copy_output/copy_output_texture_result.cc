/*
 * Pairs a texture description with the callbacks that release it, which run at destruction unless
 * TakeTextureOwnership has handed them out.
 */
#include "platform/frame/copy_output/copy_output_texture_result.h"

#include <utility>

namespace loom {

CopyOutputTextureResult::CopyOutputTextureResult(Format format, const gfx::Rect& rect,
                                                 const TextureResult& texture_result,
                                                 ReleaseCallbacks release_callbacks)
    : CopyOutputResult(format, Destination::kNativeTextures, rect,
                       /*needs_lock_for_bitmap=*/false),
      texture_result_(texture_result),
      release_callbacks_(std::move(release_callbacks)) {}

CopyOutputTextureResult::~CopyOutputTextureResult() {
  for (ReleaseCallback& callback : release_callbacks_)
    if (callback) std::move(callback).Run(gpu::SyncToken(), /*is_lost=*/false);
}

// Points into this object, so it must not outlive the result; taking ownership leaves it
// unchanged.
const CopyOutputResult::TextureResult* CopyOutputTextureResult::GetTextureResult() const {
  return &texture_result_;
}

CopyOutputResult::ReleaseCallbacks CopyOutputTextureResult::TakeTextureOwnership() {
  // Leaves a fresh set behind, so the destructor cannot run callbacks already handed out.
  return std::exchange(release_callbacks_, ReleaseCallbacks());
}

}  // namespace loom
