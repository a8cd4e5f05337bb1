#ifndef PLATFORM_SKIA_SK_MASK_FILTER_H_
#define PLATFORM_SKIA_SK_MASK_FILTER_H_

#include <utility>

#include "platform/base/platform_export.h"
#include "platform/skia/sk_ref_cnt.h"
#include "platform/skia/sk_shader.h"

// Scales the coverage of a draw per pixel.
class SkMaskFilter : public SkRefCnt {
 public:
  // The shader whose alpha scales the coverage.
  const sk_sp<SkShader>& shader() const { return shader_; }

 protected:
  explicit SkMaskFilter(sk_sp<SkShader> shader) : shader_(std::move(shader)) {}

 private:
  const sk_sp<SkShader> shader_;
};

class LOOM_PLATFORM_EXPORT SkShaderMaskFilter {
 public:
  // A mask filter that multiplies coverage by the shader's alpha; null without a shader.
  static sk_sp<SkMaskFilter> Make(sk_sp<SkShader> shader);
};

#endif  // PLATFORM_SKIA_SK_MASK_FILTER_H_
