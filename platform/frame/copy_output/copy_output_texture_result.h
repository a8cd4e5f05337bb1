#ifndef PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_TEXTURE_RESULT_H_
#define PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_TEXTURE_RESULT_H_

#include "platform/base/platform_export.h"
#include "platform/frame/copy_output/copy_output_result.h"

namespace loom {

// A result held in a GPU image. Whoever takes ownership of the texture runs its release
// callbacks; a result destroyed with its texture still owned releases it itself, with an
// empty sync token and not lost, so the image is never leaked.
class LOOM_PLATFORM_EXPORT CopyOutputTextureResult : public CopyOutputResult {
 public:
  CopyOutputTextureResult(Format format, const gfx::Rect& rect, const TextureResult& texture_result,
                          ReleaseCallbacks release_callbacks);
  ~CopyOutputTextureResult() override;

  const TextureResult* GetTextureResult() const override;
  ReleaseCallbacks TakeTextureOwnership() override;

 private:
  const TextureResult texture_result_;
  ReleaseCallbacks release_callbacks_;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_TEXTURE_RESULT_H_
