#ifndef PLATFORM_CC_PAINT_PAINT_OP_READER_H_
#define PLATFORM_CC_PAINT_PAINT_OP_READER_H_

#include <cstddef>
#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/cc/paint/paint_filter.h"
#include "platform/cc/paint/paint_op.h"

namespace cc {

// Reads paint filters that PaintOpWriter wrote, from outside bytes: it starts 4 bytes in
// (fewer than 4 bytes are unreadable) and refuses unknown kinds, out-of-range or non-finite
// parameters, nesting deeper than kMaxDepth and bytes that run short. A refusal leaves it
// invalid.
class LOOM_PLATFORM_EXPORT PaintOpReader {
 public:
  static constexpr int kMaxDepth = 16;

  PaintOpReader(const void* memory, size_t size, const PaintOp::DeserializeOptions& options,
                bool enable_security_constraints = false);
  PaintOpReader(const PaintOpReader&) = delete;
  PaintOpReader& operator=(const PaintOpReader&) = delete;

  // Reads one filter (null for the "no filter" kind); on a refusal `filter` becomes null.
  void Read(sk_sp<PaintFilter>* filter);

  bool valid() const { return valid_; }
  size_t remaining_bytes() const { return valid_ ? remaining_ : 0; }

 private:
  sk_sp<PaintFilter> ReadFilter(int depth);
  sk_sp<PaintFilter> ReadFields(PaintFilter::Type type, const SkRect* crop, int depth);
  bool ReadBytes(void* out, size_t size);
  template <class T>
  bool ReadValue(T* out) {
    return ReadBytes(out, sizeof(T));
  }
  // A float that must be finite.
  bool ReadFloat(float* out);
  bool ReadRect(SkRect* out);
  void Fail() { valid_ = false; }

  const uint8_t* memory_;
  size_t remaining_;
  bool valid_ = true;
};

}  // namespace cc

#endif  // PLATFORM_CC_PAINT_PAINT_OP_READER_H_
