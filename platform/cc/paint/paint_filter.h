#ifndef PLATFORM_CC_PAINT_PAINT_FILTER_H_
#define PLATFORM_CC_PAINT_PAINT_FILTER_H_

#include "platform/base/memory/ref_counted.h"

namespace cc {

// An image filter recorded for later drawing, shared by reference count between the filter
// operations that hold it. Concrete filters come with the drawing layer; to the filter
// operations a filter is an opaque shared object.
class PaintFilter : public base::RefCountedThreadSafe<PaintFilter> {
 public:
  PaintFilter(const PaintFilter&) = delete;
  PaintFilter& operator=(const PaintFilter&) = delete;

 protected:
  PaintFilter() = default;
  virtual ~PaintFilter() = default;

 private:
  friend class base::RefCountedThreadSafe<PaintFilter>;
};

}  // namespace cc

#endif  // PLATFORM_CC_PAINT_PAINT_FILTER_H_
