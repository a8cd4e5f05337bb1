#ifndef PLATFORM_CC_PAINT_PAINT_OP_WRITER_H_
#define PLATFORM_CC_PAINT_PAINT_OP_WRITER_H_

#include <cstddef>
#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/cc/paint/paint_filter.h"
#include "platform/cc/paint/paint_op.h"
#include "platform/skia/sk_m44.h"

namespace cc {

// Writes paint filters into caller memory. The bytes start with 4 the reader skips (the
// count of the bytes after them); then each filter is its type byte (0: no filter), a crop
// flag and crop rectangle, its parameters in host byte order, and its inputs in turn.
class LOOM_PLATFORM_EXPORT PaintOpWriter {
 public:
  PaintOpWriter(void* memory, size_t size, const PaintOp::SerializeOptions& options,
                bool enable_security_constraints = false);
  PaintOpWriter(const PaintOpWriter&) = delete;
  PaintOpWriter& operator=(const PaintOpWriter&) = delete;

  // `current_ctm` is the transform the filter will be drawn under; these filters hold nothing
  // that is prepared for a scale, so it does not change the bytes.
  void Write(const PaintFilter* filter, const SkM44& current_ctm);

  // False once something did not fit.
  bool valid() const { return valid_; }
  // Bytes written, the 4 leading ones included.
  size_t size() const { return valid_ ? written_ : 0; }

 private:
  void WriteFilter(const PaintFilter* filter);
  void WriteBytes(const void* data, size_t size);
  template <class T>
  void WriteValue(const T& value) {
    WriteBytes(&value, sizeof(T));
  }
  void WriteRect(const SkRect& rect);

  uint8_t* const memory_;
  const size_t size_;
  size_t written_ = 0;
  bool valid_ = true;
};

}  // namespace cc

#endif  // PLATFORM_CC_PAINT_PAINT_OP_WRITER_H_
