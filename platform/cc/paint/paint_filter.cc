/*
 * Holds what the filter kinds share: type, crop rectangle, encoded size and equality. Size and
 * equality recurse through the inputs by way of FieldsSize and FieldsEqual.
 */
#include "platform/cc/paint/paint_filter.h"

namespace cc {

namespace {

// The type byte and the crop flag.
constexpr size_t kHeaderSize = 2;
constexpr size_t kRectSize = 4 * sizeof(float);

}  // namespace

PaintFilter::PaintFilter(Type type, const SkRect* crop_rect)
    : type_(type), crop_rect_(crop_rect ? std::optional<SkRect>(*crop_rect) : std::nullopt) {}

size_t PaintFilter::GetFilterSize(const PaintFilter* filter) {
  // A missing filter still takes its type byte.
  if (!filter) return 1;
  return kHeaderSize + (filter->crop_rect_ ? kRectSize : 0) + filter->FieldsSize();
}

bool PaintFilter::Equals(const PaintFilter& other) const {
  // The type test must come first, since FieldsEqual casts `other` unchecked.
  return type_ == other.type_ && crop_rect_ == other.crop_rect_ && FieldsEqual(other);
}

bool PaintFilter::InputsEqual(const sk_sp<PaintFilter>& a, const sk_sp<PaintFilter>& b) {
  if (!a || !b) return !a && !b;
  return a->Equals(*b);
}

}  // namespace cc
