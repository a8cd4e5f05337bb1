#ifndef PLATFORM_CC_PAINT_PAINT_OP_BUFFER_H_
#define PLATFORM_CC_PAINT_PAINT_OP_BUFFER_H_

#include <cstddef>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/cc/paint/image_provider.h"
#include "platform/cc/paint/paint_image.h"
#include "platform/skia/sk_canvas.h"

namespace cc {

// Recorded canvas operations.
struct SaveOp {};
struct SaveLayerOp {
  std::optional<SkRect> bounds;
  SkPaint paint;
};
struct SaveLayerAlphaOp {
  std::optional<SkRect> bounds;
  uint8_t alpha = 255;
};
struct RestoreOp {};
struct TranslateOp {
  float dx = 0;
  float dy = 0;
};
struct ScaleOp {
  float sx = 1;
  float sy = 1;
};
struct ConcatOp {
  SkM44 matrix;
};
// Replaces the matrix, relative to the matrix the replay started from.
struct SetMatrixOp {
  SkM44 matrix;
};
struct ClipRectOp {
  SkRect rect;
  SkClipOp op = SkClipOp::kIntersect;
  bool anti_alias = false;
};
struct ClipRRectOp {
  SkRRect rrect;
  SkClipOp op = SkClipOp::kIntersect;
  bool anti_alias = false;
};
struct ClipPathOp {
  SkPath path;
  SkClipOp op = SkClipOp::kIntersect;
  bool anti_alias = false;
};
struct DrawColorOp {
  SkColor4f color;
  SkBlendMode mode = SkBlendMode::kSrcOver;
};
struct DrawRectOp {
  SkRect rect;
  SkPaint paint;
};
struct DrawRRectOp {
  SkRRect rrect;
  SkPaint paint;
};
struct DrawPathOp {
  SkPath path;
  SkPaint paint;
};
struct DrawImageRectOp {
  PaintImage image;
  SkRect src;
  SkRect dst;
  SkSamplingOptions sampling;
  std::optional<SkPaint> paint;
  SkCanvas::SrcRectConstraint constraint = SkCanvas::kStrict_SrcRectConstraint;
};

using RecordedPaintOp =
    std::variant<SaveOp, SaveLayerOp, SaveLayerAlphaOp, RestoreOp, TranslateOp, ScaleOp,
                              ConcatOp, SetMatrixOp, ClipRectOp, ClipRRectOp, ClipPathOp,
                              DrawColorOp, DrawRectOp, DrawRRectOp, DrawPathOp, DrawImageRectOp>;

// A list of recorded operations that can be replayed onto a canvas.
class LOOM_PLATFORM_EXPORT PaintOpBuffer : public SkRefCnt {
 public:
  struct PlaybackParams {
    explicit PlaybackParams(ImageProvider* image_provider, const SkM44& original_ctm = SkM44());

    // Supplies image pixels when present; otherwise images draw their default frame.
    ImageProvider* image_provider;
    SkM44 original_ctm;
  };

  PaintOpBuffer();
  ~PaintOpBuffer() override;

  template <class Op>
  void push(Op op) {
    ops_.emplace_back(std::move(op));
  }
  size_t size() const { return ops_.size(); }
  bool empty() const { return ops_.empty(); }

  // Replays every operation in order. The canvas's matrix, clip and save count are as they
  // were afterwards, whatever saves and restores the operations make.
  void Playback(SkCanvas* canvas, const PlaybackParams& params = PlaybackParams(nullptr)) const;

 private:
  std::vector<RecordedPaintOp> ops_;
};

}  // namespace cc

#endif  // PLATFORM_CC_PAINT_PAINT_OP_BUFFER_H_
