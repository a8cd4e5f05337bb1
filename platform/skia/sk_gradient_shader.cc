/*
 * Makes linear gradient shaders and computes their pixels. MakeLinear checks the input, puts the
 * stops in order and stores them in a LinearGradient; MakeContext inverts the combined matrix for
 * one drawing transform; the context then maps pixel centres back to gradient space, projects them
 * on the line and looks up the colour. A context refers to its shader's stops without owning them,
 * so the shader must outlive it.
 */
#include "platform/skia/sk_gradient_shader.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct Stop {
  float position;
  SkColor4f color;
};

// Premultiplies, rounds to bytes and packs as 0xAARRGGBB. {1, 0.5, 0, 0.5} gives alpha 128, red
// 128 and green 64, so 0x80804000. Colour bytes are capped at alpha because a premultiplied
// channel may not exceed it.
uint32_t ToPM(const SkColor4f& c) {
  auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  SkPMColor4f pm = c.premul();
  uint32_t a = byte(pm.fA);
  return (a << 24) | (std::min(byte(pm.fR), a) << 16) | (std::min(byte(pm.fG), a) << 8) |
         std::min(byte(pm.fB), a);
}

class LinearGradientContext final : public skia_raster::ShaderContext {
 public:
  LinearGradientContext(const std::vector<Stop>& stops, SkTileMode mode, const SkMatrix& inverse,
                        SkPoint p0, SkVector d)
      : stops_(stops), mode_(mode), inverse_(inverse), p0_(p0), d_(d) {}

  void ShadeRow(int x, int y, int count, uint32_t* out) const override {
    float len2 = d_.fX * d_.fX + d_.fY * d_.fY;
    for (int i = 0; i < count; ++i) {
      SkPoint p = inverse_.mapXY(float(x + i) + 0.5f, float(y) + 0.5f);
      // Projects the point on the line, with 0 at p0 and 1 at p1. For p0 = (2, 0) and d = (10, 0),
      // pixel 7 has its centre at 7.5 and t = 5.5 * 10 / 100 = 0.55.
      float t = ((p.fX - p0_.fX) * d_.fX + (p.fY - p0_.fY) * d_.fY) / len2;
      out[i] = Shade(t);
    }
  }

 private:
  uint32_t Shade(float t) const {
    // Extreme coordinates, or a length whose square underflows to 0, can make t infinite or NaN;
    // such pixels become transparent.
    if (!std::isfinite(t)) return 0;
    switch (mode_) {
      case SkTileMode::kClamp:
        t = std::clamp(t, 0.0f, 1.0f);
        break;
      case SkTileMode::kRepeat:
        // Both 1.25 and -0.75 become 0.25.
        t -= std::floor(t);
        break;
      case SkTileMode::kMirror: {
        // Folds t into a period of 2 and runs backwards over its second half: 1.25 becomes 0.75,
        // and -0.25 becomes 1.75, then 0.25.
        float m = t - 2 * std::floor(t / 2);
        t = m > 1 ? 2 - m : m;
        break;
      }
      case SkTileMode::kDecal:
        if (t < 0 || t > 1) return 0;
        break;
    }
    if (t <= stops_.front().position) return ToPM(stops_.front().color);
    for (size_t i = 1; i < stops_.size(); ++i) {
      const Stop& a = stops_[i - 1];
      const Stop& b = stops_[i];
      // Stops are sorted, so the first one at or past t ends the segment. With two stops at 0.5, t
      // = 0.5 takes the first one's colour and larger values start from the second, which makes a
      // hard edge.
      if (t > b.position) continue;
      float span = b.position - a.position;
      float f = span > 0 ? (t - a.position) / span : 1.0f;
      SkColor4f c{a.color.fR + (b.color.fR - a.color.fR) * f, a.color.fG + (b.color.fG - a.color.fG) * f,
                  a.color.fB + (b.color.fB - a.color.fB) * f, a.color.fA + (b.color.fA - a.color.fA) * f};
      return ToPM(c);
    }
    // Reached when the last stop lies below t, as with a last stop at 0.8 and t = 0.9.
    return ToPM(stops_.back().color);
  }

  const std::vector<Stop>& stops_;
  const SkTileMode mode_;
  const SkMatrix inverse_;
  const SkPoint p0_;
  const SkVector d_;
};

class LinearGradient final : public SkShader {
 public:
  LinearGradient(SkPoint p0, SkPoint p1, std::vector<Stop> stops, SkTileMode mode, const SkMatrix& local)
      : p0_(p0), d_{p1.fX - p0.fX, p1.fY - p0.fY}, stops_(std::move(stops)), mode_(mode), local_(local) {}

  std::unique_ptr<skia_raster::ShaderContext> MakeContext(const SkMatrix& ctm) const override {
    SkMatrix inverse;
    // The local matrix applies before the drawing matrix. If the product cannot be inverted, as
    // with a scale of 0, there is no context.
    if (!SkMatrix::Concat(ctm, local_).invert(&inverse)) return nullptr;
    return std::make_unique<LinearGradientContext>(stops_, mode_, inverse, p0_, d_);
  }

 private:
  const SkPoint p0_;
  const SkVector d_;
  const std::vector<Stop> stops_;
  const SkTileMode mode_;
  const SkMatrix local_;
};

bool Finite(const SkColor4f& c) {
  return std::isfinite(c.fR) && std::isfinite(c.fG) && std::isfinite(c.fB) && std::isfinite(c.fA);
}

}  // namespace

sk_sp<SkShader> SkGradientShader::MakeLinear(const SkPoint points[2], const SkColor4f colors[],
                                             sk_sp<SkColorSpace>, const float positions[],
                                             int count, SkTileMode mode, uint32_t,
                                             const SkMatrix* local_matrix) {
  if (!points || !colors || count < 2) return nullptr;
  SkPoint p0 = points[0];
  SkPoint p1 = points[1];
  if (!std::isfinite(p0.fX) || !std::isfinite(p0.fY) || !std::isfinite(p1.fX) ||
      !std::isfinite(p1.fY) || (p0.fX == p1.fX && p0.fY == p1.fY)) {
    return nullptr;
  }
  std::vector<Stop> stops;
  float last = 0;
  for (int i = 0; i < count; ++i) {
    // Three colours without positions fall at 0, 0.5 and 1; the check for two colours above keeps
    // the divisor from being 0.
    float pos = positions ? positions[i] : float(i) / float(count - 1);
    if (!std::isfinite(pos) || !Finite(colors[i])) return nullptr;
    // Positions are kept within [0, 1] and never decrease.
    pos = std::clamp(pos, last, 1.0f);
    // Carrying the last position forward lifts a stop that is out of order: 0, 0.7, 0.4 becomes 0,
    // 0.7, 0.7.
    last = pos;
    SkColor4f c = colors[i];
    stops.push_back({pos, {std::clamp(c.fR, 0.0f, 1.0f), std::clamp(c.fG, 0.0f, 1.0f),
                           std::clamp(c.fB, 0.0f, 1.0f), std::clamp(c.fA, 0.0f, 1.0f)}});
  }
  SkMatrix local = local_matrix ? *local_matrix : SkMatrix::I();
  return sk_make_sp<LinearGradient>(p0, p1, std::move(stops), mode, local);
}

sk_sp<SkShader> SkGradientShader::MakeLinear(const SkPoint points[2], const SkColor colors[],
                                             const float positions[], int count, SkTileMode mode,
                                             uint32_t flags, const SkMatrix* local_matrix) {
  // Checked here as well because the loop reads the colours before the other overload can test
  // them.
  if (!colors || count < 2) return nullptr;
  std::vector<SkColor4f> colors4f;
  for (int i = 0; i < count; ++i) colors4f.push_back(SkColor4f::FromColor(colors[i]));
  return MakeLinear(points, colors4f.data(), nullptr, positions, count, mode, flags, local_matrix);
}
