#include "platform/gfx/geometry/transform_util.h"

namespace gfx {
namespace {

// Scale and offset that take [low, high] to [-1, 1]; a zero extent gives 0 and 0.
void AxisToUnit(double low, double high, double* scale, double* offset) {
  const double extent = high - low;
  if (extent == 0) {
    *scale = 0;
    *offset = 0;
    return;
  }
  *scale = 2 / extent;
  *offset = -(high + low) / extent;
}

}  // namespace

Transform OrthoProjectionMatrix(float left, float right, float bottom, float top) {
  double x_scale, x_offset, y_scale, y_offset;
  AxisToUnit(left, right, &x_scale, &x_offset);
  AxisToUnit(bottom, top, &y_scale, &y_offset);
  // z: near -1 and far 1, so z flips sign.
  return Transform::RowMajor(x_scale, 0, 0, x_offset,  //
                             0, y_scale, 0, y_offset,  //
                             0, 0, -1, 0,              //
                             0, 0, 0, 1);
}

Transform WindowMatrix(int x, int y, int width, int height) {
  const double half_width = width * 0.5;
  const double half_height = height * 0.5;
  return Transform::RowMajor(half_width, 0, 0, x + half_width,    //
                             0, half_height, 0, y + half_height,  //
                             0, 0, 0, 0,                          //
                             0, 0, 0, 1);
}

}  // namespace gfx
