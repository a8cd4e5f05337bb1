#ifndef PLATFORM_CC_PAINT_DISPLAY_ITEM_LIST_H_
#define PLATFORM_CC_PAINT_DISPLAY_ITEM_LIST_H_

#include "platform/base/platform_export.h"
#include "platform/cc/paint/image_provider.h"
#include "platform/cc/paint/paint_op_buffer.h"
#include "platform/skia/sk_canvas.h"

namespace cc {

// The recorded content of a picture: paint operations in the picture's own space.
class LOOM_PLATFORM_EXPORT DisplayItemList : public SkRefCnt {
 public:
  DisplayItemList();
  ~DisplayItemList() override;

  PaintOpBuffer& paint_op_buffer() { return buffer_; }
  const PaintOpBuffer& paint_op_buffer() const { return buffer_; }

  // Replays the content under the canvas's current matrix and clip.
  void Raster(SkCanvas* canvas, ImageProvider* image_provider = nullptr) const;

 private:
  PaintOpBuffer buffer_;
};

}  // namespace cc

#endif  // PLATFORM_CC_PAINT_DISPLAY_ITEM_LIST_H_
