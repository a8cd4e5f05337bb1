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
};

// Source columns per fragment; rows per fragment are 2.
constexpr int kPackerBlockWidth = 16;
// A source origin further out than this only ever reads edge texels; clamping it keeps the
// shader's integer sums far from overflow.
constexpr int64_t kPackerFarTexel = 1 << 24;

// Each fragment fetches its 16 x 2 block once: llvmpipe's cost is mostly per texel fetched, so
// luma and chroma come from the same fetches in one draw, and every sample is clamped into the
// content so that a cut block repeats its last column or row.
constexpr char kPackerFragmentBody[] = R"(
precision highp float;
precision highp int;
uniform highp sampler2D u_source;
// The source texel of the top-left output sample, and the source rows per output row (+1 or -1).
uniform ivec2 u_origin;
uniform int u_row_step;
// The content, in source texels: x0, y0, x1, y1 inclusive.
uniform ivec4 u_bounds;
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
  uvec4 b = uvec4(clamp(v, 0.0, 1.0) * 255.0 + 0.5);
  return b.x | (b.y << 8) | (b.z << 16) | (b.w << 24);
}
void main() {
  ivec2 f = ivec2(gl_FragCoord.xy);
  int x0 = u_origin.x + 16 * f.x;
  int row = u_origin.y + 2 * u_row_step * f.y;
  int top = clamp(row, u_bounds.y, u_bounds.w);
  int bottom = clamp(row + u_row_step, u_bounds.y, u_bounds.w);
  vec3 a[16];
  vec3 b[16];
  for (int k = 0; k < 16; ++k) {
    int x = clamp(x0 + k, u_bounds.x, u_bounds.z);
    a[k] = texelFetch(u_source, ivec2(x, top), 0).rgb;
    b[k] = texelFetch(u_source, ivec2(x, bottom), 0).rgb;
  }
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
}

std::string PackerFragmentSource(GLYUVPacker::Chroma chroma) {
  std::string source = "#version 300 es\n";
  if (chroma == GLYUVPacker::Chroma::kInterleaved) source += "#define INTERLEAVED_CHROMA\n";
  return source + kPackerFragmentBody;
}

int PackerRoundUp(int value, int step) {
  const int64_t rounded = (int64_t{value} + step - 1) / step * step;
  return static_cast<int>(std::min<int64_t>(rounded, INT32_MAX / step * step));
}

// [first, last] of a content span, moved inside [0, size - 1] and never inverted.
void ClampPackerSpan(int64_t* first, int64_t* last, int size) {
  *first = std::clamp<int64_t>(*first, 0, size - 1);
  *last = std::clamp<int64_t>(*last, *first, size - 1);
}

// The colours the packer's BT.709 matrix is applied to. SDR content with BT.709 primaries is
// packed as it is (its sRGB and BT.709 encodings are taken as one, as the CPU copy does); any
// other content is converted into BT.709's primaries and transfer first.
gfx::ColorSpace PackedRGBColorSpace(const gfx::ColorSpace& source) {
  using Transfer = gfx::ColorSpace::TransferID;
  const bool bt709_sdr = source.primaries() == gfx::ColorSpace::PrimaryID::kBT709 &&
                         (source.transfer() == Transfer::kSRGB || source.transfer() == Transfer::kBT709);
  return bt709_sdr ? source.GetAsFullRangeRGB()
                   : gfx::ColorSpace(gfx::ColorSpace::PrimaryID::kBT709, Transfer::kBT709);
}

}  // namespace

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
                          const std::array<uint32_t, kTargets>& targets) {
  const gfx::Rect aligned = ToAlignedRect(rect);
  if (aligned.IsEmpty() || src_texture_size.IsEmpty()) return false;
  if (!PrepareSource(src_texture, src_texture_size, src_offset, aligned)) return false;
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  if (!pass_) {
    pass_ = std::make_unique<GLPass>(gl, PackerFragmentSource(chroma_).c_str(),
                                     &BindPackerLocations);
  }
  pass_->Begin(source_.texture, GL_NEAREST);
  gl->Uniform1i(kPackerSource, 0);
  SetSourceUniforms(rect.size(), aligned.height());
  pass_->DrawInto(targets, TargetSize(aligned));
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
                                const gfx::Vector2d& src_offset, const gfx::Rect& aligned_rect) {
  if (params_.scale_from == params_.scale_to && !scaler_.converts_colors()) {
    // Unscaled pixels are packed straight from the source, saving a full-size draw.
    source_ = {src_texture, src_texture_size, aligned_rect.OffsetFromOrigin() + src_offset,
               params_.is_flipped_source, params_.is_flipped_source == params_.flip_output};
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
  source_ = {rgba_texture_, aligned_rect.size(), gfx::Vector2d(), false, true};
  return scaler_.Scale(src_texture, src_texture_size, src_offset, rgba_texture_, aligned_rect);
}

void GLYUVPacker::SetSourceUniforms(const gfx::Size& content, int aligned_height) {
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
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  gl->Uniform2i(kPackerOrigin,
                static_cast<GLint>(std::clamp(int64_t{source_.origin.x()}, -kPackerFarTexel,
                                              kPackerFarTexel)),
                static_cast<GLint>(std::clamp(first_row, -kPackerFarTexel, kPackerFarTexel)));
  gl->Uniform1i(kPackerRowStep, static_cast<GLint>(row_step));
  gl->Uniform4i(kPackerBounds, static_cast<GLint>(x0), static_cast<GLint>(y0),
                static_cast<GLint>(x1), static_cast<GLint>(y1));
}

}  // namespace loom
