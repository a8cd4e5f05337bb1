/*
 * Turns each call that the forwarding canvas reports into a RecordedCall that a test can look at
 * later. OnCall first has Record append an entry with the canvas state, then copies the arguments
 * that the operation uses; fields it does not use stay as they were constructed. The incoming call
 * refers to its arguments by pointer, so they are copied or, for images and filters, referenced,
 * and the record does not depend on the caller's objects.
 */
#include "testing/skia/recording_canvas.h"

#include <algorithm>
#include <utility>

namespace loom {

namespace {

const char* Name(RecordedCall::Op op) {
  switch (op) {
    case RecordedCall::Op::kSave: return "Save";
    case RecordedCall::Op::kSaveLayer: return "SaveLayer";
    case RecordedCall::Op::kRestore: return "Restore";
    case RecordedCall::Op::kConcat: return "Concat";
    case RecordedCall::Op::kSetMatrix: return "SetMatrix";
    case RecordedCall::Op::kTranslate: return "Translate";
    case RecordedCall::Op::kScale: return "Scale";
    case RecordedCall::Op::kClipRect: return "ClipRect";
    case RecordedCall::Op::kClipRRect: return "ClipRRect";
    case RecordedCall::Op::kClipPath: return "ClipPath";
    case RecordedCall::Op::kClipShader: return "ClipShader";
    case RecordedCall::Op::kDrawPaint: return "DrawPaint";
    case RecordedCall::Op::kDrawRect: return "DrawRect";
    case RecordedCall::Op::kDrawRRect: return "DrawRRect";
    case RecordedCall::Op::kDrawPath: return "DrawPath";
    case RecordedCall::Op::kDrawPoints: return "DrawPoints";
    case RecordedCall::Op::kDrawImage: return "DrawImage";
    case RecordedCall::Op::kDrawImageRect: return "DrawImageRect";
    case RecordedCall::Op::kDrawEdgeAAQuad: return "DrawEdgeAAQuad";
    case RecordedCall::Op::kDrawEdgeAAImageSet: return "DrawEdgeAAImageSet";
  }
  // Reached only by a value outside the enumeration; with no default case, the compiler can warn
  // when a new operation lacks a name.
  return "?";
}

}  // namespace

// GoogleTest finds this overload by argument lookup and prints operation names instead of numbers
// when a comparison fails.
void PrintTo(RecordedCall::Op op, std::ostream* os) { *os << Name(op); }

RecordingCanvas::RecordingCanvas(int width, int height) : SkForwardingCanvas(width, height) {}

RecordingCanvas::~RecordingCanvas() = default;

std::vector<RecordedCall::Op> RecordingCanvas::ops() const {
  std::vector<RecordedCall::Op> out;
  for (const RecordedCall& call : calls_) out.push_back(call.op);
  return out;
}

std::vector<RecordedCall> RecordingCanvas::CallsOf(RecordedCall::Op op) const {
  std::vector<RecordedCall> out;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
               [op](const RecordedCall& call) { return call.op == op; });
  return out;
}

// Appends first and returns the new entry for the caller to fill in, which has to happen before
// another call is recorded, as growing the list may move it.
RecordedCall& RecordingCanvas::Record(RecordedCall::Op op) {
  RecordedCall& call = calls_.emplace_back();
  call.op = op;
  // Matrix, clip and save count are taken as they stand when the call is reported, so a test can
  // check where a draw lands without replaying the calls before it.
  call.matrix = getTotalMatrix();
  call.clip_bounds = getDeviceClipBounds();
  call.save_count = getSaveCount();
  return call;
}

void RecordingCanvas::OnCall(const SkForwardingCanvas::Call& in) {
  RecordedCall& call = Record(in.op);
  switch (in.op) {
    case RecordedCall::Op::kSave:
    case RecordedCall::Op::kRestore:
      return;
    case RecordedCall::Op::kSaveLayer:
      // The flag tells a layer without bounds from one whose bounds are an empty rectangle.
      if (in.save_layer->fBounds) {
        call.rect = *in.save_layer->fBounds;
        call.has_bounds = true;
      }
      if (in.save_layer->fPaint) call.paint = *in.save_layer->fPaint;
      // Takes a reference of its own, which needs a non-const pointer because the count lives in
      // the object; the filter itself is not changed.
      call.backdrop = sk_ref_sp(const_cast<SkImageFilter*>(in.save_layer->fBackdrop));
      return;
    case RecordedCall::Op::kConcat:
    case RecordedCall::Op::kSetMatrix:
      call.m44 = *in.matrix;
      return;
    case RecordedCall::Op::kTranslate:
    case RecordedCall::Op::kScale:
      call.delta = in.delta;
      return;
    case RecordedCall::Op::kClipRect:
      call.rect = *in.rect;
      break;
    case RecordedCall::Op::kClipRRect:
      call.rrect = *in.rrect;
      break;
    case RecordedCall::Op::kClipPath:
      call.path = *in.path;
      break;
    case RecordedCall::Op::kClipShader:
      call.shader = *in.shader;
      // Returns rather than joining the other clips below, so no anti-alias setting is recorded
      // for a shader clip.
      call.clip_op = in.clip_op;
      return;
    case RecordedCall::Op::kDrawPaint:
      call.paint = *in.paint;
      return;
    case RecordedCall::Op::kDrawRect:
      call.rect = *in.rect;
      call.paint = *in.paint;
      return;
    case RecordedCall::Op::kDrawRRect:
      call.rrect = *in.rrect;
      call.paint = *in.paint;
      return;
    case RecordedCall::Op::kDrawPath:
      call.path = *in.path;
      call.paint = *in.paint;
      return;
    case RecordedCall::Op::kDrawPoints:
      call.point_mode = in.point_mode;
      if (in.points) call.points.assign(in.points, in.points + in.count);
      call.paint = *in.paint;
      return;
    case RecordedCall::Op::kDrawImage:
      call.image = sk_ref_sp(const_cast<SkImage*>(in.image));
      // Recorded in the form of DrawImageRect, so both can be checked alike: a 20 by 10 image
      // drawn at (5, 7) has a source from (0, 0) to (20, 10) and a destination from (5, 7) to (25,
      // 17).
      call.src = SkRect::Make(in.image->bounds());
      call.dst =
          SkRect::MakeXYWH(in.left, in.top, float(in.image->width()), float(in.image->height()));
      call.sampling = *in.sampling;
      if (in.paint) call.paint = *in.paint;
      return;
    case RecordedCall::Op::kDrawImageRect:
      call.image = sk_ref_sp(const_cast<SkImage*>(in.image));
      call.src = *in.src;
      call.dst = *in.dst;
      call.sampling = *in.sampling;
      call.constraint = in.constraint;
      if (in.paint) call.paint = *in.paint;
      return;
    case RecordedCall::Op::kDrawEdgeAAQuad:
      call.rect = *in.rect;
      // The optional clip of the quad is four corners; without one the list stays empty.
      if (in.points) call.points.assign(in.points, in.points + 4);
      call.aa_flags = in.aa_flags;
      call.color = *in.color;
      call.blend_mode = in.blend_mode;
      return;
    case RecordedCall::Op::kDrawEdgeAAImageSet:
      RecordImageSet(in, call);
      return;
  }
  // The clips of a rectangle, rounded rectangle or path.
  call.clip_op = in.clip_op;
  call.anti_alias = in.anti_alias;
}

// The call carries a count for its entries but none for the points and matrices, so both lengths
// are worked out from the entries.
void RecordingCanvas::RecordImageSet(const SkForwardingCanvas::Call& in, RecordedCall& call) {
  call.entries.assign(in.entries, in.entries + in.count);
  int clips = 0;
  int matrices = 0;
  for (size_t i = 0; i < in.count; ++i) {
    // Clipped entries take four points each from one shared array, so clips on two of three
    // entries mean 8 points.
    if (in.entries[i].fHasClip) clips += 4;
    // The highest index used, plus one, is the length needed: indexes -1, 0 and 2 give 3 matrices,
    // while -1 alone, an entry without a matrix, gives 0.
    matrices = std::max(matrices, in.entries[i].fMatrixIndex + 1);
  }
  if (in.points) call.points.assign(in.points, in.points + clips);
  if (in.pre_view_matrices) {
    call.pre_view_matrices.assign(in.pre_view_matrices, in.pre_view_matrices + matrices);
  }
  call.sampling = *in.sampling;
  call.constraint = in.constraint;
  if (in.paint) call.paint = *in.paint;
}

}  // namespace loom
