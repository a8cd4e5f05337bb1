/*
 * Holds the settings of a draw as a plain value: colour, blend mode, stroke geometry and four
 * optional effects. The colour is kept in floats, and the 8-bit SkColor accessors convert to and
 * from it, so a float colour read through getColor can lose precision. Effects are reference
 * counted, so copying a paint shares them instead of duplicating them. The setters are independent
 * except that those for colour and alpha write the same field, where the last call wins.
 */
#ifndef PLATFORM_SKIA_SK_PAINT_H_
#define PLATFORM_SKIA_SK_PAINT_H_

#include <cstdint>
#include <utility>

#include "platform/base/platform_export.h"
#include "platform/skia/sk_blend_mode.h"
#include "platform/skia/sk_color.h"
#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_image_filter.h"
#include "platform/skia/sk_mask_filter.h"
#include "platform/skia/sk_shader.h"

// How a draw colours the pixels it touches.
class LOOM_PLATFORM_EXPORT SkPaint {
 public:
  enum Style : uint8_t { kFill_Style, kStroke_Style, kStrokeAndFill_Style };
  enum Cap : uint8_t { kButt_Cap, kRound_Cap, kSquare_Cap };
  enum Join : uint8_t { kMiter_Join, kRound_Join, kBevel_Join };

  SkPaint() = default;
  explicit SkPaint(const SkColor4f& color) : color_(color) {}

  SkColor getColor() const { return color_.toSkColor(); }
  SkColor4f getColor4f() const { return color_; }
  // Replaces the alpha as well as the colour channels, so a separate setAlpha has to come after
  // it.
  void setColor(SkColor color) { color_ = SkColor4f::FromColor(color); }
  void setColor(const SkColor4f& color) { color_ = color; }
  void setColor4f(const SkColor4f& color) { color_ = color; }
  uint8_t getAlpha() const { return static_cast<uint8_t>(SkColorGetA(getColor())); }
  float getAlphaf() const { return color_.fA; }
  // Only the low eight bits count: 51 gives 0.2 and 255 gives 1, but 256 wraps to 0. setAlphaf
  // clamps instead.
  void setAlpha(unsigned alpha) { color_.fA = float(alpha & 0xFF) / 255.0f; }
  void setAlphaf(float alpha);
  void setARGB(unsigned a, unsigned r, unsigned g, unsigned b) { setColor(SkColorSetARGB(a, r, g, b)); }

  SkBlendMode getBlendMode() const { return blend_mode_; }
  void setBlendMode(SkBlendMode mode) { blend_mode_ = mode; }

  bool isAntiAlias() const { return anti_alias_; }
  void setAntiAlias(bool anti_alias) { anti_alias_ = anti_alias; }

  Style getStyle() const { return style_; }
  void setStyle(Style style) { style_ = style; }
  // Passing false selects plain fill, even if the style was kStrokeAndFill_Style before.
  void setStroke(bool stroke) { style_ = stroke ? kStroke_Style : kFill_Style; }
  // 0 is a hairline: one device pixel wide whatever the matrix. Negative widths are ignored.
  float getStrokeWidth() const { return stroke_width_; }
  void setStrokeWidth(float width);
  float getStrokeMiter() const { return stroke_miter_; }
  void setStrokeMiter(float miter);
  Cap getStrokeCap() const { return cap_; }
  void setStrokeCap(Cap cap) { cap_ = cap; }
  Join getStrokeJoin() const { return join_; }
  void setStrokeJoin(Join join) { join_ = join; }

  // The get form lends a pointer that is valid only while something still holds the shader; the
  // ref form returns a holder of its own. The other effects follow the same pattern, and a null
  // effect means none is set.
  SkShader* getShader() const { return shader_.get(); }
  sk_sp<SkShader> refShader() const { return shader_; }
  void setShader(sk_sp<SkShader> shader) { shader_ = std::move(shader); }

  SkColorFilter* getColorFilter() const { return color_filter_.get(); }
  sk_sp<SkColorFilter> refColorFilter() const { return color_filter_; }
  void setColorFilter(sk_sp<SkColorFilter> filter) { color_filter_ = std::move(filter); }

  SkImageFilter* getImageFilter() const { return image_filter_.get(); }
  sk_sp<SkImageFilter> refImageFilter() const { return image_filter_; }
  void setImageFilter(sk_sp<SkImageFilter> filter) { image_filter_ = std::move(filter); }

  SkMaskFilter* getMaskFilter() const { return mask_filter_.get(); }
  sk_sp<SkMaskFilter> refMaskFilter() const { return mask_filter_; }
  void setMaskFilter(sk_sp<SkMaskFilter> filter) { mask_filter_ = std::move(filter); }

 private:
  SkColor4f color_ = SkColors::kBlack;
  SkBlendMode blend_mode_ = SkBlendMode::kSrcOver;
  bool anti_alias_ = false;
  Style style_ = kFill_Style;
  // Zero is a hairline, not an absent stroke; whether outlines are drawn at all depends on style_.
  float stroke_width_ = 0;
  float stroke_miter_ = 4;
  Cap cap_ = kButt_Cap;
  Join join_ = kMiter_Join;
  sk_sp<SkShader> shader_;
  sk_sp<SkColorFilter> color_filter_;
  sk_sp<SkImageFilter> image_filter_;
  sk_sp<SkMaskFilter> mask_filter_;
};

#endif  // PLATFORM_SKIA_SK_PAINT_H_
