#ifndef PLATFORM_CC_PAINT_PAINT_FILTER_H_
#define PLATFORM_CC_PAINT_PAINT_FILTER_H_

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/base/platform_export.h"
#include "platform/skia/sk_image_filter.h"
#include "platform/skia/sk_rect.h"
#include "platform/skia/sk_ref_cnt.h"

namespace cc {

// An image filter recorded for later drawing and for the wire, shared by reference count.
// Each kind keeps its parameters (so it can be written and compared) and the Skia filter it
// draws as.
class LOOM_PLATFORM_EXPORT PaintFilter : public SkRefCnt {
 public:
  // Numbered as written on the wire; 0 stands for no filter there.
  enum class Type : uint8_t {
    kColorFilter = 1,
    kBlur,
    kDropShadow,
    kOffset,
    kMagnifier,
    kAlphaThreshold,
    kCompose,
    kMaxValue = kCompose,
  };

  PaintFilter(const PaintFilter&) = delete;
  PaintFilter& operator=(const PaintFilter&) = delete;

  Type type() const { return type_; }
  const SkRect* GetCropRect() const { return crop_rect_ ? &*crop_rect_ : nullptr; }
  // The Skia filter this filter draws as; null when its parameters make none.
  const sk_sp<SkImageFilter>& cached_sk_filter() const { return cached_sk_filter_; }

  // The bytes the writer needs for `filter` (null: no filter), after its 4 leading bytes.
  static size_t GetFilterSize(const PaintFilter* filter);

  // Same kind, parameters and inputs.
  bool Equals(const PaintFilter& other) const;

 protected:
  PaintFilter(Type type, const SkRect* crop_rect);

  // Bytes of this kind's own parameters and inputs.
  virtual size_t FieldsSize() const = 0;
  virtual bool FieldsEqual(const PaintFilter& other) const = 0;
  void set_cached_sk_filter(sk_sp<SkImageFilter> filter) { cached_sk_filter_ = std::move(filter); }
  static sk_sp<SkImageFilter> SkFilterOf(const sk_sp<PaintFilter>& filter) {
    return filter ? filter->cached_sk_filter() : nullptr;
  }
  static bool InputsEqual(const sk_sp<PaintFilter>& a, const sk_sp<PaintFilter>& b);

 private:
  const Type type_;
  const std::optional<SkRect> crop_rect_;
  sk_sp<SkImageFilter> cached_sk_filter_;
};

}  // namespace cc

#endif  // PLATFORM_CC_PAINT_PAINT_FILTER_H_
