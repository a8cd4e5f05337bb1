/*
 * Keeps a texture's release callback and passes it the sync token and loss flag when the release
 * arrives.
 */
#include "loom/public/cpp/compositing/texture_releaser_impl.h"

#include <utility>

namespace loom {

TextureReleaserImpl::TextureReleaserImpl(CopyOutputResult::ReleaseCallback release_callback)
    : release_callback_(std::move(release_callback)) {}

TextureReleaserImpl::~TextureReleaserImpl() = default;

void TextureReleaserImpl::Release(gpu::SyncToken sync_token, bool is_lost) {
  if (release_callback_.is_null()) return;
  // Running it as an rvalue uses it up, so the null check stops a second call.
  std::move(release_callback_).Run(sync_token, is_lost);
}

}  // namespace loom
