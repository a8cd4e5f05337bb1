#include "platform/frame/gpu/gl_yuv_packer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/frame/context/context_provider.h"
#include "platform/frame/gpu/gl_pass.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

namespace {

enum PackerLocation : GLint {
  kPackerSource = 0,
  kPackerOrigin = 1,
  kPackerRowStep = 2,
  kPackerBounds = 3,
  kPackerTexelSize = 4,
};

// Source columns per fragment; rows per fragment are 2.
constexpr int kPackerBlockWidth = 16;
// A source origin further out than this only ever reads edge texels; clamping it keeps the
// shader's integer sums far from overflow.
constexpr int64_t kPackerFarTexel = 1 << 24;

// The per-draw values reach the fragments as flat varyings: llvmpipe loads a default-block
// uniform in a fragment shader lane by lane, bounds-checked, once per 8 fragments, where a flat
// input is one broadcast.
constexpr char kPackerVertexSource[] = R"(#version 300 es
uniform ivec2 u_origin;
uniform int u_row_step;
uniform ivec4 u_bounds;
uniform vec2 u_texel_size;
flat out ivec2 v_origin;
flat out int v_row_step;
flat out ivec4 v_bounds;
flat out vec2 v_texel_size;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
  v_origin = u_origin;
  v_row_step = u_row_step;
  v_bounds = u_bounds;
  v_texel_size = u_texel_size;
}
)";

// Each fragment fetches its 16 x 2 block once: llvmpipe's cost is mostly per texel fetched, so
// luma and chroma come from the same fetches in one draw. The general program clamps every
// sample into the content, so that a cut block repeats its last column or row, and clamps what
// it packs, since a float source may hold any value. The interior program draws the blocks that
// lie wholly in the content of a source in [0, 1] (an 8-bit normalized format): no clamp changes
// anything there, and its texels are sampled at their centres through the pass's nearest
// sampler, with constant offsets from the block's ninth column, which llvmpipe addresses with
// fewer instructions than texelFetch (no bounds test, no masking of what it fetched). Both give
// the same bytes for such a block.
constexpr char kPackerFragmentBody[] = R"(
precision highp float;
precision highp int;
uniform highp sampler2D u_source;
// The source texel of the top-left output sample, and the source rows per output row (+1 or -1).
flat in ivec2 v_origin;
flat in int v_row_step;
// The content, in source texels: x0, y0, x1, y1 inclusive.
flat in ivec4 v_bounds;
// One source texel in texture coordinates.
flat in vec2 v_texel_size;
layout(location = 0) out uvec4 o_even_luma;
layout(location = 1) out uvec4 o_odd_luma;
layout(location = 2) out uvec4 o_chroma;
const vec3 kLuma = vec3(0.2126, 0.7152, 0.0722) * (219.0 / 255.0);
const vec3 kBlueDifference = vec3(-0.2126, -0.7152, 0.9278) * (224.0 / 255.0 / 1.8556);
const vec3 kRedDifference = vec3(0.7874, -0.7152, -0.0722) * (224.0 / 255.0 / 1.5748);
const float kLumaBias = 16.0 / 255.0;
const float kChromaBias = 128.0 / 255.0;
// Four samples in [0, 1] as four bytes in memory order.
uint Pack(vec4 v) {
#ifdef INTERIOR
  // From texels in [0, 1], luma lies in [16, 235] / 255 and chroma in [16, 240] / 255.
  uvec4 b = uvec4(v * 255.0 + 0.5);
#else
  uvec4 b = uvec4(clamp(v, 0.0, 1.0) * 255.0 + 0.5);
#endif
  return b.x | (b.y << 8) | (b.z << 16) | (b.w << 24);
}
void main() {
  ivec2 f = ivec2(gl_FragCoord.xy);
  int x0 = v_origin.x + 16 * f.x;
  int row = v_origin.y + 2 * v_row_step * f.y;
  vec3 a[16];
  vec3 b[16];
#ifdef INTERIOR
  float s = (float(x0 + 8) + 0.5) * v_texel_size.x;
  vec2 top = vec2(s, (float(row) + 0.5) * v_texel_size.y);
  vec2 bottom = vec2(s, (float(row + v_row_step) + 0.5) * v_texel_size.y);
#define FETCH(k) \
  a[k] = textureLodOffset(u_source, top, 0.0, ivec2(k - 8, 0)).rgb; \
  b[k] = textureLodOffset(u_source, bottom, 0.0, ivec2(k - 8, 0)).rgb;
  FETCH(0) FETCH(1) FETCH(2) FETCH(3) FETCH(4) FETCH(5) FETCH(6) FETCH(7)
  FETCH(8) FETCH(9) FETCH(10) FETCH(11) FETCH(12) FETCH(13) FETCH(14) FETCH(15)
#else
  int top = clamp(row, v_bounds.y, v_bounds.w);
  int bottom = clamp(row + v_row_step, v_bounds.y, v_bounds.w);
  for (int k = 0; k < 16; ++k) {
    int x = clamp(x0 + k, v_bounds.x, v_bounds.z);
    a[k] = texelFetch(u_source, ivec2(x, top), 0).rgb;
    b[k] = texelFetch(u_source, ivec2(x, bottom), 0).rgb;
  }
#endif
  for (int i = 0; i < 4; ++i) {
    o_even_luma[i] = Pack(kLuma * mat4x3(a[4 * i], a[4 * i + 1], a[4 * i + 2], a[4 * i + 3]) +
                          kLumaBias);
    o_odd_luma[i] = Pack(kLuma * mat4x3(b[4 * i], b[4 * i + 1], b[4 * i + 2], b[4 * i + 3]) +
                         kLumaBias);
  }
  vec3 m[8];
  for (int j = 0; j < 8; ++j) m[j] = 0.25 * (a[2 * j] + a[2 * j + 1] + b[2 * j] + b[2 * j + 1]);
  mat4x3 first = mat4x3(m[0], m[1], m[2], m[3]);
  mat4x3 second = mat4x3(m[4], m[5], m[6], m[7]);
  vec4 u0 = kBlueDifference * first + kChromaBias;
  vec4 u1 = kBlueDifference * second + kChromaBias;
  vec4 v0 = kRedDifference * first + kChromaBias;
  vec4 v1 = kRedDifference * second + kChromaBias;
#ifdef INTERLEAVED_CHROMA
  o_chroma = uvec4(Pack(vec4(u0.xy, v0.xy).xzyw), Pack(vec4(u0.zw, v0.zw).xzyw),
                   Pack(vec4(u1.xy, v1.xy).xzyw), Pack(vec4(u1.zw, v1.zw).xzyw));
#else
  o_chroma = uvec4(Pack(u0), Pack(u1), Pack(v0), Pack(v1));
#endif
}
)";

void BindPackerLocations(gpu::gles2::GLES2Interface* gl, uint32_t program) {
  gl->BindUniformLocationTALVENOR(program, kPackerSource, "u_source");
  gl->BindUniformLocationTALVENOR(program, kPackerOrigin, "u_origin");
  gl->BindUniformLocationTALVENOR(program, kPackerRowStep, "u_row_step");
  gl->BindUniformLocationTALVENOR(program, kPackerBounds, "u_bounds");
  gl->BindUniformLocationTALVENOR(program, kPackerTexelSize, "u_texel_size");
}

std::string PackerFragmentSource(GLYUVPacker::Chroma chroma, bool interior) {
  std::string source = "#version 300 es\n";
  if (chroma == GLYUVPacker::Chroma::kInterleaved) source += "#define INTERLEAVED_CHROMA\n";
  if (interior) source += "#define INTERIOR\n";
  return source + kPackerFragmentBody;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

int PackerRoundUp(int value, int step) {
  const int64_t rounded = (int64_t{value} + step - 1) / step * step;
  return static_cast<int>(std::min<int64_t>(rounded, INT32_MAX / step * step));
}

// [first, last] of a content span, moved inside [0, size - 1] and never inverted.
void ClampPackerSpan(int64_t* first, int64_t* last, int size) {
  *first = std::clamp<int64_t>(*first, 0, size - 1);
  *last = std::clamp<int64_t>(*last, *first, size - 1);
}

}  // namespace

bool GLYUVPacker::PacksAsItIs(const gfx::ColorSpace& source) {
  using Transfer = gfx::ColorSpace::TransferID;
  return source.primaries() == gfx::ColorSpace::PrimaryID::kBT709 &&
         (source.transfer() == Transfer::kSRGB || source.transfer() == Transfer::kBT709);
}

gfx::ColorSpace GLYUVPacker::PackedRGBColorSpace(const gfx::ColorSpace& source) {
  return PacksAsItIs(source) ? source.GetAsFullRangeRGB()
                             : gfx::ColorSpace(gfx::ColorSpace::PrimaryID::kBT709,
                                               gfx::ColorSpace::TransferID::kBT709);
}

GLYUVPacker::GLYUVPacker(ContextProvider* context_provider, Chroma chroma)
    : context_provider_(context_provider), chroma_(chroma), scaler_(context_provider) {}

GLYUVPacker::~GLYUVPacker() {
  if (rgba_texture_) context_provider_->ContextGL()->DeleteTextures(1, &rgba_texture_);
}

gfx::Rect GLYUVPacker::ToAlignedRect(const gfx::Rect& rect) {
  return gfx::Rect(rect.x(), rect.y(), PackerRoundUp(rect.width(), kPackerBlockWidth),
                   PackerRoundUp(rect.height(), 2));
}

gfx::Size GLYUVPacker::TargetSize(const gfx::Rect& aligned_rect) {
  return gfx::Size(aligned_rect.width() / kPackerBlockWidth, aligned_rect.height() / 2);
}

int64_t GLYUVPacker::PlanesBytes(const gfx::Rect& aligned_rect) {
  return int64_t{aligned_rect.width()} * aligned_rect.height() / 2 * 3;
}

bool GLYUVPacker::Configure(const GLScaler::Parameters& params) {
  // The scaled pixels keep their channel order: the samples are packed in memory order.
  GLScaler::Parameters scale = params;
  scale.swizzle[0] = scale.swizzle[1] = GL_RGBA;
  scale.output_color_space = PackedRGBColorSpace(params.source_color_space);
  params_ = params;
  return scaler_.Configure(scale);
}

bool GLYUVPacker::Convert(uint32_t src_texture, const gfx::Size& src_texture_size,
                          const gfx::Vector2d& src_offset, const gfx::Rect& rect,
                          const std::array<uint32_t, kTargets>& targets, bool unorm8_source) {
  const gfx::Rect aligned = ToAlignedRect(rect);
  if (aligned.IsEmpty() || src_texture_size.IsEmpty()) return false;
  if (!PrepareSource(src_texture, src_texture_size, src_offset, aligned, unorm8_source)) {
    return false;
  }
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  if (!pass_) {
    pass_ = std::make_unique<GLPass>(gl, PackerFragmentSource(chroma_, /*interior=*/false).c_str(),
                                     &BindPackerLocations, kPackerVertexSource);
  }
  const Uniforms uniforms = SourceUniforms(rect.size(), aligned.height());
  const gfx::Size size = TargetSize(aligned);
  const gfx::Rect interior =
      source_.unorm8 && interior_program_enabled_ ? InteriorTargets(uniforms, size) : gfx::Rect();
  last_interior_ = interior;
  pass_->Begin(source_.texture, GL_NEAREST);
  pass_->SetTargets(targets);
  if (!interior.IsEmpty()) {
    if (!interior_program_) {
      interior_program_ =
          pass_->AddProgram(PackerFragmentSource(chroma_, /*interior=*/true).c_str(),
                            &BindPackerLocations, kPackerVertexSource);
    }
    pass_->UseProgram(*interior_program_);
    SetUniforms(uniforms);
    pass_->Draw(interior);
  }
  // The general program draws the rest: the columns left and right of the interior, then the
  // rows above and below it; all of the targets when there is no interior.
  std::array<gfx::Rect, 4> edges = {gfx::Rect(size)};
  if (!interior.IsEmpty()) {
    edges = {gfx::Rect(0, 0, interior.x(), size.height()),
             gfx::Rect(interior.right(), 0, size.width() - interior.right(), size.height()),
             gfx::Rect(interior.x(), 0, interior.width(), interior.y()),
             gfx::Rect(interior.x(), interior.bottom(), interior.width(),
                       size.height() - interior.bottom())};
  }
  bool general_in_use = false;
  for (const gfx::Rect& edge : edges) {
    if (edge.IsEmpty()) continue;
    if (!general_in_use) {
      pass_->UseProgram(0);
      SetUniforms(uniforms);
      general_in_use = true;
    }
    pass_->Draw(edge);
  }
  pass_->End();
  return true;
}

void GLYUVPacker::ReadTargets(gpu::gles2::GLES2Interface* gl, const gfx::Rect& aligned_rect) {
  const gfx::Size size = TargetSize(aligned_rect);
  // The two luma targets hold alternate rows: each is read at twice the row length, the odd
  // rows one row in.
  gl->PixelStorei(GL_PACK_ROW_LENGTH, size.width() * 2);
  gl->ReadBuffer(GL_COLOR_ATTACHMENT0);
  gl->ReadPixels(0, 0, size.width(), size.height(), GL_RGBA_INTEGER, GL_UNSIGNED_INT, nullptr);
  gl->ReadBuffer(GL_COLOR_ATTACHMENT1);
  gl->ReadPixels(0, 0, size.width(), size.height(), GL_RGBA_INTEGER, GL_UNSIGNED_INT,
                 reinterpret_cast<void*>(static_cast<uintptr_t>(aligned_rect.width())));
  gl->PixelStorei(GL_PACK_ROW_LENGTH, 0);
  gl->ReadBuffer(GL_COLOR_ATTACHMENT2);
  gl->ReadPixels(0, 0, size.width(), size.height(), GL_RGBA_INTEGER, GL_UNSIGNED_INT,
                 reinterpret_cast<void*>(static_cast<uintptr_t>(
                     int64_t{aligned_rect.width()} * aligned_rect.height())));
}

void GLYUVPacker::SplitPlanarChroma(const uint8_t* chroma, int aligned_width, int columns,
                                    int rows, uint8_t* u, int u_stride, uint8_t* v,
                                    int v_stride) {
  constexpr int kGroup = kPackerBlockWidth / 2;
  for (int row = 0; row < rows; ++row) {
    const uint8_t* in = chroma + int64_t{row} * aligned_width;
    uint8_t* u_row = u + int64_t{row} * u_stride;
    uint8_t* v_row = v + int64_t{row} * v_stride;
    int column = 0;
    // Whole groups copy as fixed-size moves; the last, partial one byte by byte.
    for (; column + kGroup <= columns; column += kGroup, in += 2 * kGroup) {
      std::memcpy(u_row + column, in, kGroup);
      std::memcpy(v_row + column, in + kGroup, kGroup);
    }
    for (int i = 0; column + i < columns; ++i) {
      u_row[column + i] = in[i];
      v_row[column + i] = in[kGroup + i];
    }
  }
}

bool GLYUVPacker::PrepareSource(uint32_t src_texture, const gfx::Size& src_texture_size,
                                const gfx::Vector2d& src_offset, const gfx::Rect& aligned_rect,
                                bool unorm8_source) {
  if (params_.scale_from == params_.scale_to && !scaler_.converts_colors()) {
    // Unscaled pixels are packed straight from the source, saving a full-size draw.
    source_ = {src_texture, src_texture_size, aligned_rect.OffsetFromOrigin() + src_offset,
               params_.is_flipped_source, params_.is_flipped_source == params_.flip_output,
               unorm8_source};
    return true;
  }
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  if (!rgba_texture_) gl->GenTextures(1, &rgba_texture_);
  if (rgba_size_ != aligned_rect.size()) {
    gl->BindTexture(GL_TEXTURE_2D, rgba_texture_);
    gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, aligned_rect.width(), aligned_rect.height(), 0,
                   GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    rgba_size_ = aligned_rect.size();
  }
  // The scaled pixels lie top-down or bottom-up as the output wants them.
  source_ = {rgba_texture_, aligned_rect.size(), gfx::Vector2d(), false, true, true};
  return scaler_.Scale(src_texture, src_texture_size, src_offset, rgba_texture_, aligned_rect);
}

GLYUVPacker::Uniforms GLYUVPacker::SourceUniforms(const gfx::Size& content,
                                                  int aligned_height) const {
  const auto texel_row = [this](int64_t image_row) {
    const int64_t row = source_.origin.y() + image_row;
    return source_.flipped ? source_.size.height() - 1 - row : row;
  };
  const auto output_row_source = [&](int64_t output_row) {
    return texel_row(source_.top_down ? output_row : aligned_height - 1 - output_row);
  };
  const int64_t first_row = output_row_source(0);
  const int64_t row_step = output_row_source(1) - first_row;
  int64_t x0 = source_.origin.x();
  int64_t x1 = x0 + content.width() - 1;
  int64_t y0 = std::min(texel_row(0), texel_row(content.height() - 1));
  int64_t y1 = std::max(texel_row(0), texel_row(content.height() - 1));
  ClampPackerSpan(&x0, &x1, source_.size.width());
  ClampPackerSpan(&y0, &y1, source_.size.height());
  Uniforms uniforms;
  uniforms.origin_x = static_cast<int>(
      std::clamp(int64_t{source_.origin.x()}, -kPackerFarTexel, kPackerFarTexel));
  uniforms.first_row = static_cast<int>(std::clamp(first_row, -kPackerFarTexel, kPackerFarTexel));
  uniforms.row_step = static_cast<int>(row_step);
  uniforms.x0 = static_cast<int>(x0);
  uniforms.y0 = static_cast<int>(y0);
  uniforms.x1 = static_cast<int>(x1);
  uniforms.y1 = static_cast<int>(y1);
  uniforms.texel_width = static_cast<float>(1.0 / source_.size.width());
  uniforms.texel_height = static_cast<float>(1.0 / source_.size.height());
  return uniforms;
}

void GLYUVPacker::SetUniforms(const Uniforms& uniforms) {
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  gl->Uniform1i(kPackerSource, 0);
  gl->Uniform2i(kPackerOrigin, uniforms.origin_x, uniforms.first_row);
  gl->Uniform1i(kPackerRowStep, uniforms.row_step);
  gl->Uniform4i(kPackerBounds, uniforms.x0, uniforms.y0, uniforms.x1, uniforms.y1);
  gl->Uniform2f(kPackerTexelSize, uniforms.texel_width, uniforms.texel_height);
}

gfx::Rect GLYUVPacker::InteriorTargets(const Uniforms& uniforms, const gfx::Size& target_size) {
  // Column c reads source columns origin_x + 16c to origin_x + 16c + 15.
  const int64_t first_column =
      std::max<int64_t>(0, CeilDiv(int64_t{uniforms.x0} - uniforms.origin_x, kPackerBlockWidth));
  const int64_t last_column =
      std::min<int64_t>(target_size.width() - 1,
                        FloorDiv(int64_t{uniforms.x1} - (kPackerBlockWidth - 1) - uniforms.origin_x,
                                 kPackerBlockWidth));
  // Row r reads source rows first_row + 2r * row_step and the one a row_step further.
  int64_t first_row = 0;
  int64_t last_row = 0;
  if (uniforms.row_step > 0) {
    first_row = CeilDiv(int64_t{uniforms.y0} - uniforms.first_row, 2);
    last_row = FloorDiv(int64_t{uniforms.y1} - 1 - uniforms.first_row, 2);
  } else {
    first_row = CeilDiv(int64_t{uniforms.first_row} - uniforms.y1, 2);
    last_row = FloorDiv(int64_t{uniforms.first_row} - 1 - uniforms.y0, 2);
  }
  first_row = std::max<int64_t>(first_row, 0);
  last_row = std::min<int64_t>(last_row, target_size.height() - 1);
  if (last_column < first_column || last_row < first_row) return gfx::Rect();
  return gfx::Rect(static_cast<int>(first_column), static_cast<int>(first_row),
                   static_cast<int>(last_column - first_column + 1),
                   static_cast<int>(last_row - first_row + 1));
}

}  // namespace loom
