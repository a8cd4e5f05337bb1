/*
 * Draws a scaled, optionally flipped and recoloured part of a texture into another one. Configure
 * stores the parameters and decides whether the output program must be rebuilt;
 * ScaleToMultipleOutputs then builds it if needed, runs any halving passes and does the final
 * draw. A Step carries the texture, size, offset and row order from one pass to the next. The
 * halving and output programs share their main shader text and uniform locations, so SetUniforms
 * serves both.
 */
#include "platform/frame/gpu/gl_scaler.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/frame/context/context_provider.h"
#include "platform/frame/gpu/gl_pass.h"
#include "platform/gfx/color_transform.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

namespace {

// Fixed numbers bound before linking, so no location has to be looked up.
enum Location : GLint {
  kSource = 0,
  kSourceSize = 1,
  kOutputOrigin = 2,
  kOutputHeight = 3,
  kScale = 4,
  kSourceOffset = 5,
  kFlags = 6,
};

// Each halving pass averages 2x2 blocks with one bilinear sample; no shrink is left to the last
// pass beyond this factor, so that it skips no source pixel.
constexpr float kMaxSinglePassShrink = 2.f;
// Shrinks beyond 2^12 are not asked of a copy; the passes stop there.
constexpr int kMaxHalvings = 12;

constexpr char kScalerHeader[] = R"(#version 300 es
precision highp float;
uniform sampler2D u_source;
uniform vec2 u_source_size;
uniform vec2 u_output_origin;
uniform float u_output_height;
uniform vec2 u_scale;
uniform vec2 u_source_offset;
// x: flipped source, y: output top-down, z: swap red and blue.
uniform ivec3 u_flags;
out vec4 o_color;
)";

// Works from pixel centres: at scale 2, output pixel 0 has its centre at 0.5 and reads source
// position 1.0, the border of source pixels 0 and 1, where bilinear filtering weighs both equally.
// The source is flipped only after the offset is added, so offsets count from the top row in
// either case.
constexpr char kScalerMain[] = R"(
void main() {
  vec2 p = gl_FragCoord.xy;
  if (u_flags.y == 0) p.y = u_output_height - p.y;
  vec2 s = (u_output_origin + p) * u_scale + u_source_offset;
  if (u_flags.x != 0) s.y = u_source_size.y - s.y;
  vec4 color = texture(u_source, s / u_source_size);
#ifdef CONVERT_COLOR
  // Premultiplied pixels are converted as the colours they stand for.
  if (color.a > 0.0) color.rgb = DoColorConversion(color.rgb / color.a) * color.a;
#endif
  o_color = u_flags.z != 0 ? color.bgra : color;
}
)";

void BindScalerLocations(gpu::gles2::GLES2Interface* gl, uint32_t program) {
  gl->BindUniformLocationTALVENOR(program, kSource, "u_source");
  gl->BindUniformLocationTALVENOR(program, kSourceSize, "u_source_size");
  gl->BindUniformLocationTALVENOR(program, kOutputOrigin, "u_output_origin");
  gl->BindUniformLocationTALVENOR(program, kOutputHeight, "u_output_height");
  gl->BindUniformLocationTALVENOR(program, kScale, "u_scale");
  gl->BindUniformLocationTALVENOR(program, kSourceOffset, "u_source_offset");
  gl->BindUniformLocationTALVENOR(program, kFlags, "u_flags");
}

// The GLSL that converts the source's colours into the output's, or empty when they agree.
std::string ConversionSource(const GLScaler::Parameters& params) {
  // Without two valid colour spaces there is nothing to convert between, so the colours pass
  // through unchanged.
  if (!params.source_color_space.IsValid() || !params.output_color_space.IsValid()) return {};
  const std::unique_ptr<gfx::ColorTransform> transform = gfx::ColorTransform::NewColorTransform(
      params.source_color_space, params.output_color_space.GetAsFullRangeRGB(), {});
  if (transform->IsIdentity()) return {};
  return "#define CONVERT_COLOR\n" + transform->GetShaderSource();
}

// How many times an axis is halved before the last pass, for a shrink by `factor`.
int HalvingsFor(float factor) {
  // A factor of 5 goes to 2.5 and then 1.25, so two halvings; a factor of exactly 2 needs none, as
  // the last pass can take it alone.
  int halvings = 0;
  while (factor > kMaxSinglePassShrink && halvings < kMaxHalvings) {
    factor /= 2.f;
    ++halvings;
  }
  return halvings;
}

}  // namespace

// One texture per halving pass, kept between calls. `size` is what its storage was last allocated
// at.
struct GLScaler::Intermediate {
  uint32_t texture = 0;
  gfx::Size size;
};

GLScaler::GLScaler(ContextProvider* context_provider) : context_provider_(context_provider) {}

GLScaler::~GLScaler() {
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  for (const Intermediate& intermediate : intermediates_) {
    gl->DeleteTextures(1, &intermediate.texture);
  }
}

bool GLScaler::Configure(const Parameters& params) {
  configured_ = params.scale_from.x() > 0 && params.scale_from.y() > 0 && params.scale_to.x() > 0 &&
                params.scale_to.y() > 0;
  // Returning here leaves the previous parameters stored, but `configured_` is already false, so
  // scaling refuses to use them.
  if (!configured_) return false;
  params_ = params;
  std::string conversion = ConversionSource(params);
  // Only the conversion is compiled into the program; scale, flips and swizzle are uniforms or
  // draw state, so changing them keeps it.
  if (conversion != conversion_source_ || !output_pass_) {
    conversion_source_ = std::move(conversion);
    output_pass_.reset();
  }
  return true;
}

bool GLScaler::ParametersAreEquivalent(const Parameters& a, const Parameters& b) {
  return a.scale_from == b.scale_from && a.scale_to == b.scale_to &&
         a.source_color_space == b.source_color_space &&
         a.output_color_space == b.output_color_space && a.quality == b.quality &&
         a.is_flipped_source == b.is_flipped_source && a.flip_output == b.flip_output &&
         a.swizzle[0] == b.swizzle[0] && a.swizzle[1] == b.swizzle[1];
}

bool GLScaler::ScaleToMultipleOutputs(uint32_t src_texture, const gfx::Size& src_texture_size,
                                      const gfx::Vector2d& src_offset, uint32_t dest_texture_0,
                                      uint32_t dest_texture_1, const gfx::Rect& output_rect) {
  if (!configured_ || dest_texture_1 != 0 || src_texture_size.IsEmpty() || output_rect.IsEmpty()) {
    return false;
  }
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  if (!output_pass_) {
    const std::string source = kScalerHeader + conversion_source_ + kScalerMain;
    output_pass_ = std::make_unique<GLPass>(gl, source.c_str(), &BindScalerLocations);
  }
  const float scale_x = float(params_.scale_from.x()) / float(params_.scale_to.x());
  const float scale_y = float(params_.scale_from.y()) / float(params_.scale_to.y());
  // kFast leaves both counts at zero, so the final pass takes the whole shrink.
  const bool multi_pass = params_.quality != Parameters::Quality::kFast;
  const int halvings_x = multi_pass ? HalvingsFor(scale_x) : 0;
  const int halvings_y = multi_pass ? HalvingsFor(scale_y) : 0;

  Step last{src_texture, src_texture_size, gfx::Vector2dF(src_offset.x(), src_offset.y()),
            params_.is_flipped_source};
  if (halvings_x > 0 || halvings_y > 0) {
    last = Halve(last, output_rect, scale_x, scale_y, halvings_x, halvings_y);
  }
  // Each halving has already taken a factor of 2: a shrink of 5 after two halvings leaves 5 / 4 =
  // 1.25 source pixels per output pixel.
  const float divisor_x = std::ldexp(1.f, halvings_x);
  const float divisor_y = std::ldexp(1.f, halvings_y);
  const bool same_size = params_.scale_from == params_.scale_to;
  // At equal sizes each sample falls on a texel centre, as the offsets are whole pixels, so
  // GL_NEAREST copies texels exactly.
  output_pass_->Begin(last.texture, same_size ? GL_NEAREST : GL_LINEAR);
  SetUniforms(gl, last, gfx::Vector2dF(output_rect.x(), output_rect.y()), output_rect.height(),
              gfx::Vector2dF(scale_x / divisor_x, scale_y / divisor_y),
              params_.is_flipped_source == params_.flip_output,
              params_.swizzle[0] == GL_BGRA_EXT);
  output_pass_->DrawInto(dest_texture_0, output_rect.size());
  output_pass_->End();
  return true;
}

void GLScaler::SetUniforms(gpu::gles2::GLES2Interface* gl, const Step& source,
                           const gfx::Vector2dF& output_origin, int output_height,
                           const gfx::Vector2dF& scale, bool top_down, bool swap_red_and_blue) {
  // Needs the pass's Begin first, which makes the program current and binds the source to unit 0,
  // the unit named here.
  gl->Uniform1i(kSource, 0);
  gl->Uniform2f(kSourceSize, source.size.width(), source.size.height());
  gl->Uniform2f(kOutputOrigin, output_origin.x(), output_origin.y());
  gl->Uniform1f(kOutputHeight, output_height);
  gl->Uniform2f(kScale, scale.x(), scale.y());
  gl->Uniform2f(kSourceOffset, source.offset.x(), source.offset.y());
  gl->Uniform3i(kFlags, source.flipped, top_down, swap_red_and_blue);
}

// Halves the source region that `output_rect` reads, axis by axis, into intermediate textures
// held top-down; the last pass then shrinks by at most kMaxSinglePassShrink. The returned
// step's offset places the output's origin in the last intermediate, in its own pixels.
GLScaler::Step GLScaler::Halve(const Step& source, const gfx::Rect& output_rect, float scale_x,
                               float scale_y, int halvings_x, int halvings_y) {
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  if (!halving_pass_) {
    // Has no conversion, so averaging happens in the source's colours, and this program survives a
    // change of colour spaces.
    const std::string text = std::string(kScalerHeader) + kScalerMain;
    halving_pass_ = std::make_unique<GLPass>(gl, text.c_str(), &BindScalerLocations);
  }
  // The source region, widened to whole pixels, that the output reads.
  const float left = std::floor(source.offset.x() + output_rect.x() * scale_x);
  const float top = std::floor(source.offset.y() + output_rect.y() * scale_y);
  const float right = std::ceil(source.offset.x() + output_rect.right() * scale_x);
  const float bottom = std::ceil(source.offset.y() + output_rect.bottom() * scale_y);
  // The cap keeps the float within the range of int before the cast.
  gfx::Size size(static_cast<int>(std::min(right - left, 1e6f)),
                 static_cast<int>(std::min(bottom - top, 1e6f)));
  Step current = source;
  current.offset = gfx::Vector2dF(left, top);
  const int passes = std::max(halvings_x, halvings_y);
  for (int i = 0; i < passes; ++i) {
    // The axis with fewer halvings is copied at scale 1 in the remaining passes: with counts 2 and
    // 1, the second pass halves only the width.
    const bool halve_x = i < halvings_x;
    const bool halve_y = i < halvings_y;
    // Rounding up keeps an odd last column or row: a width of 15 becomes 8, then 4.
    size = gfx::Size(halve_x ? (size.width() + 1) / 2 : size.width(),
                     halve_y ? (size.height() + 1) / 2 : size.height());
    // Has to come before Begin, because allocating storage binds this texture and would displace
    // the source on unit 0.
    const uint32_t target = IntermediateTexture(static_cast<size_t>(i), size);
    halving_pass_->Begin(current.texture, GL_LINEAR);
    SetUniforms(gl, current, gfx::Vector2dF(), size.height(),
                gfx::Vector2dF(halve_x ? 2.f : 1.f, halve_y ? 2.f : 1.f), /*top_down=*/true,
                /*swap_red_and_blue=*/false);
    halving_pass_->DrawInto(target, size);
    halving_pass_->End();
    // The target was written top-down from its own origin, so a source flip and the region's
    // offset apply to the first pass only.
    current = Step{target, size, gfx::Vector2dF(), false};
  }
  const float divisor_x = std::ldexp(1.f, halvings_x);
  const float divisor_y = std::ldexp(1.f, halvings_y);
  // The final pass still adds the output rect's origin, so this offset takes the region's start
  // back out. With scale 5, output x 10, left 50 and two halvings it is -12.5, which cancels 10 *
  // 1.25 and starts at 0.
  current.offset = gfx::Vector2dF((source.offset.x() - left) / divisor_x,
                                  (source.offset.y() - top) / divisor_y);
  return current;
}

uint32_t GLScaler::IntermediateTexture(size_t index, const gfx::Size& size) {
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  if (intermediates_.size() <= index) intermediates_.resize(index + 1);
  Intermediate& intermediate = intermediates_[index];
  if (!intermediate.texture) gl->GenTextures(1, &intermediate.texture);
  // Storage is reallocated only when the size changes, so repeated scales of one size reuse it.
  // Old contents don't matter, since each halving pass draws over the whole texture.
  if (intermediate.size != size) {
    gl->BindTexture(GL_TEXTURE_2D, intermediate.texture);
    gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, nullptr);
    intermediate.size = size;
  }
  return intermediate.texture;
}

}  // namespace loom
