#ifndef PLATFORM_GFX_DELEGATED_INK_POINT_H_
#define PLATFORM_GFX_DELEGATED_INK_POINT_H_

#include <cstdint>
#include <string>

#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"
#include "platform/gfx/geometry/point_f.h"

namespace gfx {

class DelegatedInkMetadata;

// One raw input point of a pen or touch stroke, sent straight to the compositor.
class LOOM_PLATFORM_EXPORT DelegatedInkPoint {
 public:
  DelegatedInkPoint() = default;
  DelegatedInkPoint(const PointF& point, base::TimeTicks timestamp, int32_t pointer_id)
      : point_(point), timestamp_(timestamp), pointer_id_(pointer_id) {}

  const PointF& point() const { return point_; }
  base::TimeTicks timestamp() const { return timestamp_; }
  int32_t pointer_id() const { return pointer_id_; }

  // Identifies the point in trace flows: its timestamp in microseconds with the top bit
  // cleared.
  uint64_t trace_id() const;

  bool MatchesDelegatedInkMetadata(const DelegatedInkMetadata* metadata) const;

  std::string ToString() const;

  friend bool operator==(const DelegatedInkPoint&, const DelegatedInkPoint&) = default;

 private:
  PointF point_;
  base::TimeTicks timestamp_;
  int32_t pointer_id_ = -1;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_DELEGATED_INK_POINT_H_
