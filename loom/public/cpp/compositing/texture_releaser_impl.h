#ifndef LOOM_PUBLIC_CPP_COMPOSITING_TEXTURE_RELEASER_IMPL_H_
#define LOOM_PUBLIC_CPP_COMPOSITING_TEXTURE_RELEASER_IMPL_H_

#include "loom/public/wire/copy_output.weft.h"
#include "platform/frame/copy_output/copy_output_result.h"

namespace loom {

// The writing side's end of a texture result's releaser pipe: Release runs the texture's
// release callback (once; a later Release, or one for a result that had no callback, finds
// nothing to run). A callback never run is destroyed unrun with the releaser.
class TextureReleaserImpl : public wire::TextureReleaser {
 public:
  explicit TextureReleaserImpl(CopyOutputResult::ReleaseCallback release_callback);
  TextureReleaserImpl(const TextureReleaserImpl&) = delete;
  TextureReleaserImpl& operator=(const TextureReleaserImpl&) = delete;
  ~TextureReleaserImpl() override;

  void Release(gpu::SyncToken sync_token, bool is_lost) override;

 private:
  CopyOutputResult::ReleaseCallback release_callback_;
};

}  // namespace loom

#endif  // LOOM_PUBLIC_CPP_COMPOSITING_TEXTURE_RELEASER_IMPL_H_
