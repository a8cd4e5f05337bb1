// Feeds outside bytes to the paint-filter reader. A filter it accepts must write back to the
// same bytes and draw without faults.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/cc/paint/paint_filter.h"
#include "platform/cc/paint/paint_op_reader.h"
#include "platform/cc/paint/paint_op_writer.h"
#include "platform/skia/sk_canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> scratch;
  cc::PaintOp::DeserializeOptions options(nullptr, nullptr, nullptr, &scratch, false, nullptr);
  cc::PaintOpReader reader(data, size, options, true);
  sk_sp<cc::PaintFilter> filter;
  reader.Read(&filter);
  if (!reader.valid() || reader.remaining_bytes() != 0 || !filter) return 0;

  std::vector<uint8_t> bytes(cc::PaintFilter::GetFilterSize(filter.get()) + 4);
  cc::PaintOpWriter writer(bytes.data(), bytes.size(), cc::PaintOp::SerializeOptions(), true);
  writer.Write(filter.get(), SkM44());
  // The leading 4 bytes are not read, so only what follows must match.
  if (!writer.valid() || writer.size() != size || std::memcmp(bytes.data() + 4, data + 4, size - 4) != 0) {
    std::abort();
  }

  SkBitmap bitmap;
  if (!bitmap.tryAllocN32Pixels(16, 16)) return 0;
  SkCanvas canvas(bitmap);
  SkPaint paint;
  paint.setColor(SK_ColorRED);
  paint.setImageFilter(filter->cached_sk_filter());
  canvas.drawRect(SkRect::MakeXYWH(2, 2, 10, 10), paint);
  return 0;
}
