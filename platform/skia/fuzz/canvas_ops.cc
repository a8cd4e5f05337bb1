/*
 * Turns a string of bytes into a repeatable list of canvas operations. MakeCanvasOps takes a size,
 * a defer flag and a count from the bytes, then lets one maker after another read its own choices.
 * A maker settles every value at once and returns a text with a closure that holds copies, so Draw
 * can replay the same list on several canvases without touching the bytes. The order of choices is
 * in effect the input format: adding, dropping or moving one changes what all later bytes mean.
 */
#include "platform/skia/fuzz/canvas_ops.h"

#include <cmath>
#include <iterator>
#include <sstream>
#include <utility>

#include "platform/skia/fuzz/memory_layouts.h"
#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_gradient_shader.h"
#include "platform/skia/sk_image_filters.h"
#include "platform/skia/sk_path.h"
#include "platform/skia/sk_rrect.h"

namespace canvas_ops {

// The size is tested before the pointer is read, so an empty input may come with any pointer.
uint32_t ByteChoices::Byte() {
  if (size_ == 0) return 0;
  --size_;
  return *data_++;
}

// Takes one byte, or two with the high one first when the bound is over 256: bytes 1 and 2 make
// 258. The remainder favours low values slightly: for a bound of 7, 0 to 3 each come from 37 byte
// values and 4 to 6 from 36. The bound must not be 0, which would divide by zero.
uint32_t ByteChoices::Below(uint32_t bound) {
  uint32_t value = Byte();
  if (bound > 256) value = value << 8 | Byte();
  return value % bound;
}

// Spends one byte: 0 gives `lo` and 255 gives `hi`, up to rounding. A range even about zero steps
// over zero itself, since that would need byte 127.5. Once the bytes run out the answer stays at
// `lo`.
float ByteChoices::Between(float lo, float hi) {
  return lo + (hi - lo) * static_cast<float>(Below(256)) / 255.0f;
}

namespace {

// Choices are taken one statement at a time: the order in which a call's arguments are worked
// out is the compiler's, and a seed or a fuzzer's input must make the same operations in every
// build.

// What every operation of a sequence may refer to.
struct Surface {
  float width;
  float height;
  sk_sp<SkImage> images[2];  // the same pixels in platform and in RGBA order
};

// Odd sizes, rows and columns of one pixel among them.
constexpr SkISize kSizes[] = {{37, 23}, {64, 64}, {1, 1}, {1, 19}, {29, 1}, {31, 47}, {5, 3}};

std::string Text(const SkRect& r) {
  std::ostringstream text;
  text << "[" << r.fLeft << "," << r.fTop << " " << r.fRight << "," << r.fBottom << "]";
  return text.str();
}

// A rectangle partly outside the surface as often as inside it.
SkRect Rect(ByteChoices& c, const Surface& s) {
  // On a surface 64 wide, x runs from -16 to 64 and the width from 0.5 to 64, so the rectangle is
  // never empty but can end as far right as 128.
  const float x = c.Between(-s.width / 4, s.width);
  const float y = c.Between(-s.height / 4, s.height);
  const float width = c.Between(0.5f, s.width);
  return SkRect::MakeXYWH(x, y, width, c.Between(0.5f, s.height));
}

SkPoint Point(ByteChoices& c, const Surface& s) {
  // Reaches a quarter of the surface beyond each side. Braces, unlike a call's parentheses, fix
  // the order: x is taken before y.
  return {c.Between(-s.width / 4, s.width * 1.25f), c.Between(-s.height / 4, s.height * 1.25f)};
}

SkColor Color(ByteChoices& c) {
  // Half of the colours are opaque. The others spend one more byte on alpha, so the length of a
  // colour's choices varies. With no bytes left, the coin is false and the colour is transparent
  // black.
  const uint32_t alpha = c.Coin() ? 255 : c.Below(256);
  const uint32_t red = c.Below(256);
  const uint32_t green = c.Below(256);
  return SkColorSetARGB(alpha, red, green, c.Below(256));
}

SkBlendMode Mode(ByteChoices& c) {
  // Two picks in three are source-over, as other modes can wipe out what earlier operations drew.
  // The cast relies on the modes being numbered from 0 without gaps.
  return c.Below(3) > 0 ? SkBlendMode::kSrcOver
                        : static_cast<SkBlendMode>(c.Below(kSkBlendModeCount));
}

SkSamplingOptions Sampling(ByteChoices& c) {
  switch (c.Below(3)) {
    case 0:
      return SkSamplingOptions();
    case 1:
      return SkSamplingOptions(SkFilterMode::kLinear);
    default:
      return SkSamplingOptions(SkCubicResampler::Mitchell());
  }
}

// Weighs the channels apart, so that red and blue mixed up show.
sk_sp<SkColorFilter> ColorFilter(ByteChoices& c) {
  // The tint is taken in its own statement because Mode also reads choices.
  if (c.Coin()) {
    const SkColor color = Color(c);
    return SkColorFilters::Blend(color, Mode(c));
  }
  // Four rows of five: red becomes blue, green stays, blue becomes half of red plus 0.1, and alpha
  // stays. Pure red turns into (0, 0, 0.6) but pure blue into (1, 0, 0.1), so swapped channels
  // cannot give equal results.
  const float matrix[20] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0, 0, 0, 0.1f, 0, 0, 0, 1, 0};
  return SkColorFilters::Matrix(matrix);
}

// The null inputs make each filter work on the content of the layer it is set on. Sigmas start at
// 0.3, so a blur is never asked for with zero spread.
sk_sp<SkImageFilter> ImageFilter(ByteChoices& c) {
  switch (c.Below(4)) {
    case 0: {
      const float sigma_x = c.Between(0.3f, 4);
      return SkImageFilters::Blur(sigma_x, c.Between(0.3f, 4), nullptr);
    }
    case 1:
      return SkImageFilters::ColorFilter(ColorFilter(c), nullptr);
    case 2: {
      const float dx = c.Between(-5, 5);
      return SkImageFilters::Offset(dx, c.Between(-5, 5), nullptr);
    }
    default: {
      const SkPoint offset = {c.Between(-4, 4), c.Between(-4, 4)};
      const SkPoint sigma = {c.Between(0.3f, 3), c.Between(0.3f, 3)};
      // Color is the one argument here that reads choices; the offsets and sigmas were settled
      // above.
      return SkImageFilters::DropShadow(offset.fX, offset.fY, sigma.fX, sigma.fY, Color(c),
                                        nullptr);
    }
  }
}

// A few segments, straight and curved, under any fill rule.
SkPath Path(ByteChoices& c, const Surface& s) {
  SkPath path;
  const SkPoint start = Point(c, s);
  path.moveTo(start.fX, start.fY);
  // Two to five segments.
  const int segments = 2 + static_cast<int>(c.Below(4));
  for (int i = 0; i < segments; ++i) {
    // Both points are taken before the kind of segment is known, so a line spends the bytes of `b`
    // too and only a cubic takes more.
    const SkPoint a = Point(c, s);
    const SkPoint b = Point(c, s);
    switch (c.Below(4)) {
      case 0:
        path.quadTo(a.fX, a.fY, b.fX, b.fY);
        break;
      case 1: {
        const SkPoint d = Point(c, s);
        path.cubicTo(a.fX, a.fY, b.fX, b.fY, d.fX, d.fY);
        break;
      }
      // Cases 2 and 3 both land here, so about half of the segments are straight.
      default:
        path.lineTo(a.fX, a.fY);
    }
  }
  if (c.Coin()) path.close();
  // The four fill types include the two inverse ones, which paint outside the outline. The bounds
  // printed for a path then say nothing of how far it reaches.
  path.setFillType(static_cast<SkPathFillType>(c.Below(4)));
  return path;
}

// Either a linear gradient or one of the surface's two images as a pattern.
sk_sp<SkShader> Shader(ByteChoices& c, const Surface& s) {
  if (c.Coin()) {
    const SkPoint points[2] = {Point(c, s), Point(c, s)};
    // With no positions given, the three colours sit evenly at 0, 0.5 and 1.
    const SkColor colors[3] = {Color(c), Color(c), Color(c)};
    return SkGradientShader::MakeLinear(points, colors, nullptr, 3,
                                        static_cast<SkTileMode>(c.Below(4)));
  }
  // Scale and skew without translation. The skew can outweigh the scale: 0.3, 0.5, 0.5, 0.3 has
  // the determinant 0.09 - 0.25 = -0.16, which mirrors the pattern.
  const float m[4] = {c.Between(0.3f, 2), c.Between(-0.5f, 0.5f), c.Between(-0.5f, 0.5f),
                      c.Between(0.3f, 2)};
  const SkMatrix local = SkMatrix::MakeAll(m[0], m[1], 0, m[2], m[3], 0, 0, 0, 1);
  const SkImage& image = *s.images[c.Below(2)];
  const SkTileMode tile_x = static_cast<SkTileMode>(c.Below(4));
  const SkTileMode tile_y = static_cast<SkTileMode>(c.Below(4));
  return image.makeShader(tile_x, tile_y, Sampling(c), &local);
}

SkPaint Paint(ByteChoices& c, const Surface& s) {
  SkPaint paint;
  paint.setColor(Color(c));
  paint.setAntiAlias(c.Coin());
  paint.setBlendMode(Mode(c));
  // One paint in three is stroked. A width of 0 is within the range and means a hairline in Skia.
  if (c.Below(3) == 0) {
    paint.setStyle(c.Coin() ? SkPaint::kStroke_Style : SkPaint::kStrokeAndFill_Style);
    paint.setStrokeWidth(c.Between(0, 6));
    paint.setStrokeCap(static_cast<SkPaint::Cap>(c.Below(3)));
    paint.setStrokeJoin(static_cast<SkPaint::Join>(c.Below(3)));
  }
  if (c.Below(4) == 0) paint.setShader(Shader(c, s));
  if (c.Below(5) == 0) paint.setColorFilter(ColorFilter(c));
  return paint;
}

// A summary, not a full record: colour, stroke width, cap and join are left out, so different
// paints can read the same. Only the bytes reproduce an operation exactly.
std::string PaintText(const SkPaint& paint) {
  std::ostringstream text;
  text << " aa " << paint.isAntiAlias() << " mode " << static_cast<int>(paint.getBlendMode())
       << " style " << static_cast<int>(paint.getStyle()) << " shader " << !!paint.getShader()
       << " colour filter " << !!paint.getColorFilter();
  return text.str();
}

using OpMaker = CanvasOp (*)(ByteChoices&, const Surface&);

// Takes no choices; the unnamed parameters are there to match OpMaker.
CanvasOp Save(ByteChoices&, const Surface&) {
  return {"save", [](SkCanvas& canvas) { canvas.save(); }};
}

// May come without a matching save, in which case Skia's restore does nothing.
CanvasOp Restore(ByteChoices&, const Surface&) {
  return {"restore", [](SkCanvas& canvas) { canvas.restore(); }};
}

CanvasOp ClipRect(ByteChoices& c, const Surface& s) {
  const SkRect rect = Rect(c, s);
  // Intersections outnumber differences three to one.
  const SkClipOp op = c.Below(4) == 0 ? SkClipOp::kDifference : SkClipOp::kIntersect;
  const bool aa = c.Coin();
  return {"clipRect " + Text(rect) + " op " + std::to_string(static_cast<int>(op)) + " aa " +
              std::to_string(aa),
          [=](SkCanvas& canvas) { canvas.clipRect(rect, op, aa); }};
}

CanvasOp ClipRRect(ByteChoices& c, const Surface& s) {
  const SkRect rect = Rect(c, s);
  // The radii are independent of the rectangle and may exceed half of its sides, which can be as
  // short as 0.5. The text shows the rectangle without them.
  const SkPoint radii = {c.Between(0, 12), c.Between(0, 12)};
  const SkRRect rrect = SkRRect::MakeRectXY(rect, radii.fX, radii.fY);
  const bool aa = c.Coin();
  return {"clipRRect " + Text(rrect.rect()) + " aa " + std::to_string(aa),
          [=](SkCanvas& canvas) { canvas.clipRRect(rrect, SkClipOp::kIntersect, aa); }};
}

CanvasOp ClipPath(ByteChoices& c, const Surface& s) {
  // Captured by value below, as in the other makers: the closure outlives this call's locals.
  const SkPath path = Path(c, s);
  const SkClipOp op = c.Below(4) == 0 ? SkClipOp::kDifference : SkClipOp::kIntersect;
  const bool aa = c.Coin();
  return {"clipPath " + Text(path.getBounds()) + " op " + std::to_string(static_cast<int>(op)) +
              " aa " + std::to_string(aa),
          [=](SkCanvas& canvas) { canvas.clipPath(path, op, aa); }};
}

CanvasOp Translate(ByteChoices& c, const Surface& s) {
  const float dx = c.Between(-s.width / 2, s.width / 2);
  const float dy = c.Between(-s.height / 2, s.height / 2);
  return {"translate " + std::to_string(dx) + "," + std::to_string(dy),
          [=](SkCanvas& canvas) { canvas.translate(dx, dy); }};
}

CanvasOp Scale(ByteChoices& c, const Surface&) {
  // Now and then mirrored.
  const float sx = c.Below(4) == 0 ? -c.Between(0.25f, 2) : c.Between(0.25f, 2);
  // The sign is settled before the magnitude, and both branches take one more byte, so an axis
  // always spends two. Magnitudes start at 0.25, so the scale never collapses to zero.
  const float sy = c.Below(4) == 0 ? -c.Between(0.25f, 2) : c.Between(0.25f, 2);
  return {"scale " + std::to_string(sx) + "," + std::to_string(sy),
          [=](SkCanvas& canvas) { canvas.scale(sx, sy); }};
}

// About the surface's middle, so that the surface stays mostly covered.
CanvasOp Rotate(ByteChoices& c, const Surface& s) {
  const float degrees = c.Between(-180, 180);
  const float radians = degrees * 3.14159265f / 180;
  const float cos = std::cos(radians);
  const float sin = std::sin(radians);
  const float cx = s.width / 2;
  const float cy = s.height / 2;
  // The translation is the centre minus the rotated centre, which leaves the centre fixed. For 90
  // degrees on 64x64 it is (64, 0): the point (32, 32) turns to (-32, 32) and moves back to (32,
  // 32).
  const SkMatrix rotation = SkMatrix::MakeAll(cos, -sin, cx - cos * cx + sin * cy, sin, cos,
                                              cy - sin * cx - cos * cy, 0, 0, 1);
  return {"rotate " + std::to_string(degrees), [=](SkCanvas& canvas) { canvas.concat(rotation); }};
}

CanvasOp Concat(ByteChoices& c, const Surface& s) {
  // Perspective spends two more bytes. It can be strong: with both terms at -0.01, the corner (64,
  // 64) gets w = 1 - 0.64 - 0.64 = -0.28, behind the viewer.
  const bool perspective = c.Below(4) == 0;
  const float m[8] = {c.Between(0.5f, 1.5f),
                      c.Between(-0.5f, 0.5f),
                      c.Between(-s.width / 4, s.width / 4),
                      c.Between(-0.5f, 0.5f),
                      c.Between(0.5f, 1.5f),
                      c.Between(-s.height / 4, s.height / 4),
                      perspective ? c.Between(-0.01f, 0.01f) : 0,
                      perspective ? c.Between(-0.01f, 0.01f) : 0};
  const SkMatrix matrix = SkMatrix::MakeAll(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], 1);
  return {"concat perspective " + std::to_string(perspective),
          [=](SkCanvas& canvas) { canvas.concat(matrix); }};
}

CanvasOp DrawRect(ByteChoices& c, const Surface& s) {
  const SkRect rect = Rect(c, s);
  const SkPaint paint = Paint(c, s);
  return {"drawRect " + Text(rect) + PaintText(paint),
          [=](SkCanvas& canvas) { canvas.drawRect(rect, paint); }};
}

CanvasOp DrawPath(ByteChoices& c, const Surface& s) {
  const SkPath path = Path(c, s);
  const SkPaint paint = Paint(c, s);
  return {"drawPath " + Text(path.getBounds()) + PaintText(paint),
          [=](SkCanvas& canvas) { canvas.drawPath(path, paint); }};
}

CanvasOp DrawColor(ByteChoices& c, const Surface&) {
  const SkColor color = Color(c);
  const SkBlendMode mode = Mode(c);
  return {"drawColor mode " + std::to_string(static_cast<int>(mode)),
          [=](SkCanvas& canvas) { canvas.drawColor(color, mode); }};
}

// Has no style or shader, since the image supplies the shape and the colours.
SkPaint ImagePaint(ByteChoices& c) {
  SkPaint paint;
  paint.setAlpha(c.Coin() ? 255 : c.Below(256));
  paint.setBlendMode(Mode(c));
  paint.setAntiAlias(c.Coin());
  if (c.Below(4) == 0) paint.setColorFilter(ColorFilter(c));
  return paint;
}

CanvasOp DrawImage(ByteChoices& c, const Surface& s) {
  // Serves as the index too: false picks the platform order image, true the RGBA one.
  const bool rgba = c.Coin();
  const SkPoint at = Point(c, s);
  const SkSamplingOptions sampling = Sampling(c);
  const SkPaint paint = ImagePaint(c);
  return {"drawImage rgba " + std::to_string(rgba) + " at " + std::to_string(at.fX) + "," +
              std::to_string(at.fY) + PaintText(paint),
          [=, image = s.images[rgba]](SkCanvas& canvas) {
            // The closure owns a reference to the image, because the Surface it came from is gone
            // once MakeCanvasOps returns.
            canvas.drawImage(image.get(), at.fX, at.fY, sampling, &paint);
          }};
}

CanvasOp DrawImageRect(ByteChoices& c, const Surface& s) {
  const bool rgba = c.Coin();
  // The images are 24x16, so the source can start before the image or run past it, as far as 20 +
  // 24 = 44 across.
  const float xywh[4] = {c.Between(-2, 20), c.Between(-2, 12), c.Between(0.5f, 24),
                         c.Between(0.5f, 16)};
  const SkRect src = SkRect::MakeXYWH(xywh[0], xywh[1], xywh[2], xywh[3]);
  const SkRect dst = Rect(c, s);
  const SkSamplingOptions sampling = Sampling(c);
  const SkPaint paint = ImagePaint(c);
  // Strict keeps sampling inside the source rectangle; fast lets filtering read the pixels next to
  // it.
  const auto constraint =
      c.Coin() ? SkCanvas::kStrict_SrcRectConstraint : SkCanvas::kFast_SrcRectConstraint;
  return {"drawImageRect rgba " + std::to_string(rgba) + " " + Text(src) + " to " + Text(dst) +
              PaintText(paint),
          [=, image = s.images[rgba]](SkCanvas& canvas) {
            canvas.drawImageRect(image.get(), src, dst, sampling, &paint, constraint);
          }};
}

CanvasOp EdgeAAQuad(ByteChoices& c, const Surface& s) {
  const SkRect rect = Rect(c, s);
  // One bit for each edge of the quad, so 0 smooths none and 15 all four.
  const auto flags = static_cast<SkCanvas::QuadAAFlags>(c.Below(16));
  const SkColor4f color = SkColor4f::FromColor(Color(c));
  const SkBlendMode mode = Mode(c);
  return {"edge AA quad " + Text(rect) + " flags " + std::to_string(flags), [=](SkCanvas& canvas) {
            canvas.experimental_DrawEdgeAAQuad(rect, nullptr, flags, color, mode);
          }};
}

std::string LayerText(bool bounded, const SkRect& bounds, const SkPaint& paint) {
  return "saveLayer " + (bounded ? Text(bounds) : "unbounded") + " alpha " +
         std::to_string(paint.getAlpha()) + " image filter " +
         std::to_string(!!paint.getImageFilter()) + PaintText(paint);
}

CanvasOp SaveLayer(ByteChoices& c, const Surface& s) {
  const bool bounded = c.Coin();
  // Taken even when the layer is unbounded, so that the coin does not shift the choices that
  // follow.
  const SkRect bounds = Rect(c, s);
  SkPaint paint;
  paint.setAlpha(c.Coin() ? 255 : c.Below(256));
  paint.setBlendMode(Mode(c));
  if (c.Coin()) paint.setImageFilter(ImageFilter(c));
  if (c.Below(4) == 0) paint.setColorFilter(ColorFilter(c));
  // The pointers lead to the closure's own copies, which last through the call.
  return {LayerText(bounded, bounds, paint),
          [=](SkCanvas& canvas) { canvas.saveLayer(bounded ? &bounds : nullptr, &paint); }};
}

// A blur at any tile mode, a colour filter or another filter, over what lies under the layer.
CanvasOp Backdrop(ByteChoices& c, const Surface& s) {
  const bool bounded = c.Coin();
  const SkRect bounds = Rect(c, s);
  SkPaint paint;
  paint.setAlpha(c.Coin() ? 255 : c.Below(256));
  sk_sp<SkImageFilter> backdrop;
  // Describes the paint as it stands, so anything set on it later would be missing from the text.
  // The backdrop is not part of the paint and is added below.
  std::string what = LayerText(bounded, bounds, paint) + ", backdrop";
  switch (c.Below(3)) {
    case 0: {
      const SkPoint sigma = {c.Between(0.3f, 4), c.Between(0.3f, 4)};
      const SkTileMode tile = static_cast<SkTileMode>(c.Below(4));
      backdrop = SkImageFilters::Blur(sigma.fX, sigma.fY, tile, nullptr);
      what += " blur " + std::to_string(sigma.fX) + "," + std::to_string(sigma.fY) + " tile " +
              std::to_string(static_cast<int>(tile));
      break;
    }
    case 1:
      backdrop = SkImageFilters::ColorFilter(ColorFilter(c), nullptr);
      what += " colour filter";
      break;
    default:
      backdrop = ImageFilter(c);
      what += " filter";
  }
  return {what, [=](SkCanvas& canvas) {
            // The record takes a bare pointer; the captured sk_sp keeps the filter alive.
            canvas.saveLayer(
                SkCanvas::SaveLayerRec(bounded ? &bounds : nullptr, &paint, backdrop.get(), 0));
          }};
}

CanvasOp ClipShader(ByteChoices& c, const Surface& s) {
  const sk_sp<SkShader> shader = Shader(c, s);
  const SkClipOp op = c.Below(4) == 0 ? SkClipOp::kDifference : SkClipOp::kIntersect;
  return {"clipShader op " + std::to_string(static_cast<int>(op)),
          [=](SkCanvas& canvas) { canvas.clipShader(shader, op); }};
}

CanvasOp DrawPaint(ByteChoices& c, const Surface& s) {
  const SkPaint paint = Paint(c, s);
  return {"drawPaint" + PaintText(paint), [=](SkCanvas& canvas) { canvas.drawPaint(paint); }};
}

// Draws, and backdrops (which read what lies under them), come more often than the rest.
constexpr OpMaker kMakers[] = {
    Save,          Restore,       ClipRect,   ClipRRect, ClipPath,  ClipShader,
    Translate,     Scale,         Rotate,     Concat,    DrawRect,  DrawRect,
    DrawPath,      DrawPath,      DrawColor,  DrawPaint, DrawImage, DrawImage,
    DrawImageRect, DrawImageRect, EdgeAAQuad, SaveLayer, Backdrop,  Backdrop,
};

}  // namespace

// Expects a canvas with no open saves of the caller's own, because restoring to count 1 would
// close those as well. After three saves and one restore the count is 3, and the last line brings
// it back to 1. The defer flag is set before the first operation and stays set afterwards.
void CanvasOps::Draw(SkCanvas& canvas) const {
  canvas.setDeferDraws(defer_draws);
  for (const CanvasOp& op : ops) op.draw(canvas);
  canvas.restoreToCount(1);
}

// Starts with a line for the size and the defer flag, such as "37x23, deferring draws".
std::string CanvasOps::Describe() const {
  std::string text = std::to_string(width) + "x" + std::to_string(height) +
                     (defer_draws ? ", deferring draws" : "") + "\n";
  for (const CanvasOp& op : ops) text += "  " + op.what + "\n";
  return text;
}

// With no bytes at all this is 37x23, not deferred and without operations. If the bytes end after
// the count, the remaining operations are all saves, the first entry of kMakers.
CanvasOps MakeCanvasOps(ByteChoices& choices) {
  CanvasOps result;
  const SkISize size = kSizes[choices.Below(std::size(kSizes))];
  result.width = size.width();
  result.height = size.height();
  result.defer_draws = choices.Coin();
  const Surface surface{
      static_cast<float>(size.width()),
      static_cast<float>(size.height()),
      {memory_layouts::Image(kN32_SkColorType), memory_layouts::Image(kRGBA_8888_SkColorType)}};
  // Below leaves out its bound, hence the + 1: 0 to 12 operations.
  const int count = static_cast<int>(choices.Below(kMaxCanvasOps + 1));
  for (int i = 0; i < count; ++i) {
    // The maker's own byte is read before the maker runs and reads the rest.
    result.ops.push_back(kMakers[choices.Below(std::size(kMakers))](choices, surface));
  }
  return result;
}

}  // namespace canvas_ops
