/*
 * Wraps a shader in a mask filter through a file-local subclass, which makes the base's protected
 * constructor reachable for sk_make_sp.
 */
#include "platform/skia/sk_mask_filter.h"

namespace {

class ShaderMaskFilter final : public SkMaskFilter {
 public:
  explicit ShaderMaskFilter(sk_sp<SkShader> shader) : SkMaskFilter(std::move(shader)) {}
};

}  // namespace

sk_sp<SkMaskFilter> SkShaderMaskFilter::Make(sk_sp<SkShader> shader) {
  if (!shader) return nullptr;
  return sk_make_sp<ShaderMaskFilter>(std::move(shader));
}
