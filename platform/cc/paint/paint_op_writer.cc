/*
 * Flattens a filter tree into caller memory, depth first: each filter's kind, crop and parameters
 * come before its inputs. All output goes through WriteBytes, which checks the space left and
 * makes the first failure permanent, so callers need to test valid() only once at the end. The
 * constructor reserves the four leading bytes and Write fills them in afterwards, when the length
 * is known. Any change to the order or width of a field has to be made in PaintOpReader too.
 */
#include "platform/cc/paint/paint_op_writer.h"

#include <cstring>

#include "platform/cc/paint/paint_filters.h"

namespace cc {

namespace {

// Has to stay equal to the reader's kLeadingBytes.
constexpr size_t kWriterLeadingBytes = 4;

}  // namespace

PaintOpWriter::PaintOpWriter(void* memory, size_t size, const PaintOp::SerializeOptions&, bool)
    : memory_(static_cast<uint8_t*>(memory)), size_(memory ? size : 0) {
  uint32_t placeholder = 0;
  // Goes through the usual space check, so null memory or a buffer under four bytes makes the
  // writer invalid at once.
  WriteValue(placeholder);
}

void PaintOpWriter::Write(const PaintFilter* filter, const SkM44&) {
  size_t start = written_;
  WriteFilter(filter);
  if (!valid_ || start < kWriterLeadingBytes) return;
  // Counts everything after the leading four, so a second Write updates it to cover both filters.
  // For a null filter 5 bytes are written and the count is 1.
  uint32_t count = static_cast<uint32_t>(written_ - kWriterLeadingBytes);
  std::memcpy(memory_, &count, sizeof(count));
}

void PaintOpWriter::WriteBytes(const void* data, size_t size) {
  // written_ never exceeds size_, so the subtraction cannot wrap. Testing valid_ first keeps a
  // small value from being written after a larger one failed, which would leave a gap in the
  // fields.
  if (!valid_ || size > size_ - written_) {
    valid_ = false;
    return;
  }
  std::memcpy(memory_ + written_, data, size);
  written_ += size;
}

void PaintOpWriter::WriteRect(const SkRect& rect) {
  // Spells out the order that ReadRect expects, independent of how SkRect lays out its members.
  const float values[4] = {rect.fLeft, rect.fTop, rect.fRight, rect.fBottom};
  WriteBytes(values, sizeof(values));
}

void PaintOpWriter::WriteFilter(const PaintFilter* filter) {
  if (!filter) {
    // This byte also ends each chain: a filter without an input still writes it, and the reader
    // relies on finding it.
    WriteValue(uint8_t{0});
    return;
  }
  WriteValue(static_cast<uint8_t>(filter->type()));
  const SkRect* crop = filter->GetCropRect();
  WriteValue(uint8_t{crop != nullptr});
  if (crop) WriteRect(*crop);
  switch (filter->type()) {
    case PaintFilter::Type::kColorFilter: {
      const auto& f = static_cast<const ColorFilterPaintFilter&>(*filter);
      // The floats go out in one block, which gives the same bytes as the one-by-one reads on the
      // other side.
      WriteBytes(f.matrix().data(), sizeof(float) * f.matrix().size());
      WriteFilter(f.input().get());
      return;
    }
    case PaintFilter::Type::kBlur: {
      const auto& f = static_cast<const BlurPaintFilter&>(*filter);
      WriteValue(f.sigma_x());
      WriteValue(f.sigma_y());
      WriteValue(static_cast<uint8_t>(f.tile_mode()));
      WriteFilter(f.input().get());
      return;
    }
    case PaintFilter::Type::kDropShadow: {
      const auto& f = static_cast<const DropShadowPaintFilter&>(*filter);
      WriteValue(f.dx());
      WriteValue(f.dy());
      WriteValue(f.sigma_x());
      WriteValue(f.sigma_y());
      WriteValue(f.color());
      WriteFilter(f.input().get());
      return;
    }
    case PaintFilter::Type::kOffset: {
      const auto& f = static_cast<const OffsetPaintFilter&>(*filter);
      WriteValue(f.dx());
      WriteValue(f.dy());
      WriteFilter(f.input().get());
      return;
    }
    case PaintFilter::Type::kMagnifier: {
      const auto& f = static_cast<const MagnifierPaintFilter&>(*filter);
      WriteRect(f.lens_bounds());
      WriteValue(f.zoom_amount());
      WriteValue(f.inset());
      WriteFilter(f.input().get());
      return;
    }
    case PaintFilter::Type::kAlphaThreshold: {
      const auto& f = static_cast<const AlphaThresholdPaintFilter&>(*filter);
      // Cast to a fixed 32 bits because the reader takes a uint32_t, while size_t varies with the
      // platform.
      WriteValue(static_cast<uint32_t>(f.region().size()));
      for (const SkRect& rect : f.region()) WriteRect(rect);
      WriteValue(f.inner_min());
      WriteValue(f.outer_max());
      WriteFilter(f.input().get());
      return;
    }
    case PaintFilter::Type::kCompose: {
      const auto& f = static_cast<const ComposePaintFilter&>(*filter);
      // Outer before inner; the reader takes them in this order and nothing in the bytes tells
      // them apart.
      WriteFilter(f.outer().get());
      WriteFilter(f.inner().get());
      return;
    }
  }
  // The kind byte is already written by now, so the output is marked invalid to keep half a record
  // from being used.
  valid_ = false;
}

}  // namespace cc
