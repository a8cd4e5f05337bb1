/*
 * Rebuilds a tree of paint filters from a flat byte string by recursive descent. ReadFilter takes
 * the part common to each kind (type byte, crop flag, optional crop) and ReadFields takes the
 * kind's own parameters, then calls ReadFilter again for the inputs. All bytes pass through
 * ReadBytes, which moves a shared cursor and checks the length. Failure is sticky: once valid_ is
 * false no later read succeeds, and Read hands out null. The field order must match
 * PaintOpWriter::WriteFilter exactly, since the bytes carry no field names.
 */
#include "platform/cc/paint/paint_op_reader.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/cc/paint/paint_filters.h"

namespace cc {

namespace {

// Must equal kWriterLeadingBytes in the writer, or the type byte is looked for in the wrong place.
constexpr size_t kLeadingBytes = 4;
constexpr size_t kSerializedRectSize = 4 * sizeof(float);

}  // namespace

// Null memory counts as size 0, so it is refused by the same test as a short buffer. The leading
// bytes are stepped over without their value being looked at.
PaintOpReader::PaintOpReader(const void* memory, size_t size, const PaintOp::DeserializeOptions&,
                             bool)
    : memory_(static_cast<const uint8_t*>(memory)), remaining_(memory ? size : 0) {
  if (remaining_ < kLeadingBytes) {
    valid_ = false;
    remaining_ = 0;
    return;
  }
  memory_ += kLeadingBytes;
  remaining_ -= kLeadingBytes;
}

void PaintOpReader::Read(sk_sp<PaintFilter>* filter) {
  // Null comes back both for a stored "no filter" and for a refusal, so callers tell them apart
  // with valid().
  sk_sp<PaintFilter> read = valid_ ? ReadFilter(0) : nullptr;
  *filter = valid_ ? std::move(read) : nullptr;
}

bool PaintOpReader::ReadBytes(void* out, size_t size) {
  // The size is compared with what is left before the pointer moves, so the cursor cannot pass the
  // end.
  if (!valid_ || size > remaining_) {
    Fail();
    return false;
  }
  // A copy is needed because values are not aligned: after the type byte and crop flag, the first
  // float sits at offset 6.
  std::memcpy(out, memory_, size);
  memory_ += size;
  remaining_ -= size;
  return true;
}

bool PaintOpReader::ReadFloat(float* out) {
  if (!ReadValue(out)) return false;
  // The value is already in `out` when it is refused, so callers must go by the result and not by
  // the number.
  if (!std::isfinite(*out)) Fail();
  return valid_;
}

bool PaintOpReader::ReadRect(SkRect* out) {
  return ReadFloat(&out->fLeft) && ReadFloat(&out->fTop) && ReadFloat(&out->fRight) &&
         ReadFloat(&out->fBottom);
}

// The root has depth 0 and each input is one deeper, which bounds the recursion however long the
// bytes are.
sk_sp<PaintFilter> PaintOpReader::ReadFilter(int depth) {
  uint8_t type = 0;
  if (!ReadValue(&type)) return nullptr;
  // Tested before the depth, so a chain of 16 filters (depths 0 to 15) can still end with its "no
  // filter" byte at depth 16.
  if (type == 0) return nullptr;
  // The type is range-checked while still a plain byte, before the cast to the enum below.
  if (depth >= kMaxDepth || type > static_cast<uint8_t>(PaintFilter::Type::kMaxValue)) {
    Fail();
    return nullptr;
  }
  uint8_t has_crop = 0;
  if (!ReadValue(&has_crop) || has_crop > 1) {
    Fail();
    return nullptr;
  }
  SkRect crop;
  if (has_crop && !ReadRect(&crop)) return nullptr;
  sk_sp<PaintFilter> filter = ReadFields(static_cast<PaintFilter::Type>(type), has_crop ? &crop : nullptr, depth);
  // When an input is refused, ReadFields still builds a filter around a null input, which would
  // pass for one that has no input. This check drops it.
  return valid_ ? filter : nullptr;
}

sk_sp<PaintFilter> PaintOpReader::ReadFields(PaintFilter::Type type, const SkRect* crop, int depth) {
  switch (type) {
    case PaintFilter::Type::kColorFilter: {
      ColorFilterPaintFilter::Matrix matrix;
      for (float& v : matrix) {
        if (!ReadFloat(&v)) return nullptr;
      }
      sk_sp<PaintFilter> input = ReadFilter(depth + 1);
      return sk_make_sp<ColorFilterPaintFilter>(matrix, std::move(input), crop);
    }
    case PaintFilter::Type::kBlur: {
      float sx = 0;
      float sy = 0;
      uint8_t tile = 0;
      if (!ReadFloat(&sx) || !ReadFloat(&sy) || !ReadValue(&tile)) return nullptr;
      // ReadFloat has already refused NaN, so a plain comparison is enough here. The tile byte is
      // bounded before it is cast to SkTileMode.
      if (sx < 0 || sy < 0 || tile > static_cast<uint8_t>(SkTileMode::kDecal)) {
        Fail();
        return nullptr;
      }
      sk_sp<PaintFilter> input = ReadFilter(depth + 1);
      return sk_make_sp<BlurPaintFilter>(sx, sy, static_cast<SkTileMode>(tile), std::move(input), crop);
    }
    case PaintFilter::Type::kDropShadow: {
      float dx = 0;
      float dy = 0;
      float sx = 0;
      float sy = 0;
      SkColor color = 0;
      if (!ReadFloat(&dx) || !ReadFloat(&dy) || !ReadFloat(&sx) || !ReadFloat(&sy) ||
          !ReadValue(&color)) {
        return nullptr;
      }
      if (sx < 0 || sy < 0) {
        Fail();
        return nullptr;
      }
      sk_sp<PaintFilter> input = ReadFilter(depth + 1);
      return sk_make_sp<DropShadowPaintFilter>(dx, dy, sx, sy, color, std::move(input), crop);
    }
    case PaintFilter::Type::kOffset: {
      float dx = 0;
      float dy = 0;
      if (!ReadFloat(&dx) || !ReadFloat(&dy)) return nullptr;
      sk_sp<PaintFilter> input = ReadFilter(depth + 1);
      return sk_make_sp<OffsetPaintFilter>(dx, dy, std::move(input), crop);
    }
    case PaintFilter::Type::kMagnifier: {
      SkRect lens;
      float zoom = 0;
      float inset = 0;
      if (!ReadRect(&lens) || !ReadFloat(&zoom) || !ReadFloat(&inset)) return nullptr;
      // Zero zoom is refused as well as negative zoom, while an inset of 0 is allowed.
      if (!(zoom > 0) || inset < 0) {
        Fail();
        return nullptr;
      }
      sk_sp<PaintFilter> input = ReadFilter(depth + 1);
      return sk_make_sp<MagnifierPaintFilter>(lens, zoom, inset, std::move(input), crop);
    }
    case PaintFilter::Type::kAlphaThreshold: {
      uint32_t count = 0;
      if (!ReadValue(&count)) return nullptr;
      // Each rectangle takes its bytes, so a count the bytes cannot hold is refused before
      // anything is allocated.
      if (count > remaining_ / kSerializedRectSize) {
        Fail();
        return nullptr;
      }
      std::vector<SkRect> region(count);
      for (SkRect& rect : region) {
        if (!ReadRect(&rect)) return nullptr;
      }
      float inner = 0;
      float outer = 0;
      if (!ReadFloat(&inner) || !ReadFloat(&outer)) return nullptr;
      sk_sp<PaintFilter> input = ReadFilter(depth + 1);
      return sk_make_sp<AlphaThresholdPaintFilter>(std::move(region), inner, outer, std::move(input), crop);
    }
    case PaintFilter::Type::kCompose: {
      // ComposePaintFilter is built without a crop, so a crop in the bytes would otherwise be lost
      // silently.
      if (crop) {
        Fail();
        return nullptr;
      }
      // Two statements fix the order, outer first as written. As arguments of one call, the two
      // reads could run in either order.
      sk_sp<PaintFilter> outer = ReadFilter(depth + 1);
      sk_sp<PaintFilter> inner = ReadFilter(depth + 1);
      return sk_make_sp<ComposePaintFilter>(std::move(outer), std::move(inner));
    }
  }
  // A bare null would read as "no filter", so a type without a case must also mark the reader
  // invalid.
  Fail();
  return nullptr;
}

}  // namespace cc
