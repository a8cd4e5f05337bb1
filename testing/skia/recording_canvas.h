#ifndef TESTING_SKIA_RECORDING_CANVAS_H_
#define TESTING_SKIA_RECORDING_CANVAS_H_

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/skia/sk_forwarding_canvas.h"

namespace loom {

// One call made on a RecordingCanvas: what it was, with its arguments and the state it was
// made in. Fields a call does not carry keep their defaults.
struct RecordedCall {
  using Op = SkForwardingCanvas::Call::Op;

  Op op = Op::kSave;
  // The total matrix and device clip bounds the call was made under; for matrix calls, the
  // matrix they produced.
  SkMatrix matrix;
  SkIRect clip_bounds;
  int save_count = 0;

  std::optional<SkPaint> paint;
  SkRect rect;                     // clip and draw rectangles; saveLayer bounds
  bool has_bounds = false;         // saveLayer with bounds
  sk_sp<SkImageFilter> backdrop;   // saveLayer
  SkRRect rrect;
  SkPath path;
  SkM44 m44;                       // concat, setMatrix
  SkVector delta;                  // translate, scale
  SkClipOp clip_op = SkClipOp::kIntersect;
  bool anti_alias = false;
  sk_sp<SkShader> shader;          // clipShader
  SkCanvas::PointMode point_mode = SkCanvas::kPoints_PointMode;
  std::vector<SkPoint> points;     // drawPoints; edge-AA clip points
  sk_sp<const SkImage> image;
  SkRect src;
  SkRect dst;                      // drawImage: the image bounds placed at (left, top)
  SkSamplingOptions sampling;
  SkCanvas::SrcRectConstraint constraint = SkCanvas::kFast_SrcRectConstraint;
  unsigned aa_flags = 0;
  SkColor4f color;
  SkBlendMode blend_mode = SkBlendMode::kSrcOver;
  std::vector<SkCanvas::ImageSetEntry> entries;
  std::vector<SkMatrix> pre_view_matrices;
};

// Names ops in test failure messages.
void PrintTo(RecordedCall::Op op, std::ostream* os);

// A canvas that draws nothing and records every call made on it, in order, with its
// arguments, matrix and clip. It keeps its own matrix and clip as a raster canvas would.
class RecordingCanvas : public SkForwardingCanvas {
 public:
  RecordingCanvas(int width, int height);
  ~RecordingCanvas() override;

  const std::vector<RecordedCall>& calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // The ops in order, for compact assertions.
  std::vector<RecordedCall::Op> ops() const;
  // The calls of one op.
  std::vector<RecordedCall> CallsOf(RecordedCall::Op op) const;

 protected:
  void OnCall(const SkForwardingCanvas::Call& call) override;

 private:
  // Appends a call of `op` stamped with the current state.
  RecordedCall& Record(RecordedCall::Op op);
  void RecordImageSet(const SkForwardingCanvas::Call& in, RecordedCall& call);

  std::vector<RecordedCall> calls_;
};

}  // namespace loom

#endif  // TESTING_SKIA_RECORDING_CANVAS_H_
