#include "platform/frame/gpu/gl_yuv_packer.h"

#include "platform/frame/context/context_provider.h"
#include "platform/frame/gpu/gl_pass.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

namespace {

enum PackerLocation : GLint {
  kPackerSource = 0,
  kPackerPlane = 1,
  kPackerSwap = 2,
  kPackerOrigin = 3,
  kPackerSourceSize = 4,
  kPackerHeight = 5,
  kPackerFlags = 6,
};

constexpr char kPackerFragmentSource[] = R"(#version 300 es
precision highp float;
uniform sampler2D u_source;
uniform int u_plane;
uniform int u_swap;
// Where the aligned rect's top-left lies in the source, top-down.
uniform ivec2 u_origin;
uniform ivec2 u_source_size;
uniform int u_height;
// x: flipped source, y: output top-down.
uniform ivec2 u_flags;
out vec4 o_color;
// The pixel at column x of output row y, read from the source with its edges repeated.
vec3 Fetch(int x, int y) {
  if (u_flags.y == 0) y = u_height - 1 - y;
  ivec2 s = u_origin + ivec2(x, y);
  if (u_flags.x != 0) s.y = u_source_size.y - 1 - s.y;
  return texelFetch(u_source, clamp(s, ivec2(0), u_source_size - 1), 0).rgb;
}
const vec3 kLuma = vec3(0.2126, 0.7152, 0.0722);
float Y(vec3 c) { return (16.0 + 219.0 * dot(c, kLuma)) / 255.0; }
float U(vec3 c) { return (128.0 + 224.0 * (c.b - dot(c, kLuma)) / 1.8556) / 255.0; }
float V(vec3 c) { return (128.0 + 224.0 * (c.r - dot(c, kLuma)) / 1.5748) / 255.0; }
vec3 Block(int x, int y) {
  return 0.25 * (Fetch(2 * x, 2 * y) + Fetch(2 * x + 1, 2 * y) + Fetch(2 * x, 2 * y + 1) +
                 Fetch(2 * x + 1, 2 * y + 1));
}
void main() {
  ivec2 t = ivec2(gl_FragCoord.xy);
  vec4 s;
  if (u_plane == 0) {
    for (int k = 0; k < 4; ++k) s[k] = Y(Fetch(4 * t.x + k, t.y));
  } else if (u_plane == 3) {
    vec3 a = Block(2 * t.x, t.y);
    vec3 b = Block(2 * t.x + 1, t.y);
    s = vec4(U(a), V(a), U(b), V(b));
  } else {
    for (int k = 0; k < 4; ++k) {
      vec3 c = Block(4 * t.x + k, t.y);
      s[k] = u_plane == 1 ? U(c) : V(c);
    }
  }
  o_color = u_swap != 0 ? s.bgra : s;
}
)";

void BindPackerLocations(gpu::gles2::GLES2Interface* gl, uint32_t program) {
  gl->BindUniformLocationTALVENOR(program, kPackerSource, "u_source");
  gl->BindUniformLocationTALVENOR(program, kPackerPlane, "u_plane");
  gl->BindUniformLocationTALVENOR(program, kPackerSwap, "u_swap");
  gl->BindUniformLocationTALVENOR(program, kPackerOrigin, "u_origin");
  gl->BindUniformLocationTALVENOR(program, kPackerSourceSize, "u_source_size");
  gl->BindUniformLocationTALVENOR(program, kPackerHeight, "u_height");
  gl->BindUniformLocationTALVENOR(program, kPackerFlags, "u_flags");
}

int FloorTo(int value, int step) {
  const int rest = value % step;
  return rest < 0 ? value - rest - step : value - rest;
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

GLYUVPacker::GLYUVPacker(ContextProvider* context_provider)
    : context_provider_(context_provider), scaler_(context_provider) {}

GLYUVPacker::~GLYUVPacker() {
  if (rgba_texture_) context_provider_->ContextGL()->DeleteTextures(1, &rgba_texture_);
}

gfx::Rect GLYUVPacker::ToAlignedRect(const gfx::Rect& rect) {
  const int x = FloorTo(rect.x(), 8);
  const int y = FloorTo(rect.y(), 2);
  const int right = -FloorTo(-rect.right(), 8);
  const int bottom = -FloorTo(-rect.bottom(), 2);
  return gfx::Rect(x, y, right - x, bottom - y);
}

bool GLYUVPacker::Configure(const GLScaler::Parameters& params) {
  // The scaled pixels keep their channel order; the swizzle applies to the packed samples.
  GLScaler::Parameters scale = params;
  scale.swizzle[0] = scale.swizzle[1] = GL_RGBA;
  scale.output_color_space = PackedRGBColorSpace(params.source_color_space);
  swizzle_ = params.swizzle[0];
  params_ = params;
  return scaler_.Configure(scale);
}

bool GLYUVPacker::ScaleSource(uint32_t src_texture, const gfx::Size& src_texture_size,
                              const gfx::Vector2d& src_offset, const gfx::Rect& aligned_rect) {
  if (params_.scale_from == params_.scale_to && !scaler_.converts_colors()) {
    // Unscaled pixels are packed straight from the source, saving a full-size draw.
    source_ = {src_texture,
               src_texture_size,
               aligned_rect.OffsetFromOrigin() + src_offset,
               aligned_rect.height(),
               params_.is_flipped_source,
               params_.is_flipped_source == params_.flip_output};
    return !src_texture_size.IsEmpty() && !aligned_rect.IsEmpty();
  }
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  if (!rgba_texture_) {
    gl->GenTextures(1, &rgba_texture_);
    gl->BindTexture(GL_TEXTURE_2D, rgba_texture_);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  if (rgba_size_ != aligned_rect.size()) {
    gl->BindTexture(GL_TEXTURE_2D, rgba_texture_);
    gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, aligned_rect.width(), aligned_rect.height(), 0,
                   GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    rgba_size_ = aligned_rect.size();
  }
  // The scaled pixels lie top-down or bottom-up as the output wants them.
  source_ = {rgba_texture_, aligned_rect.size(), gfx::Vector2d(), aligned_rect.height(), false,
             true};
  return scaler_.Scale(src_texture, src_texture_size, src_offset, rgba_texture_, aligned_rect);
}

void GLYUVPacker::Pack(Plane plane, uint32_t texture, const gfx::Size& size) {
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  if (!pass_) pass_ = std::make_unique<GLPass>(gl, kPackerFragmentSource, &BindPackerLocations);
  pass_->Begin(source_.texture, GL_NEAREST);
  gl->Uniform1i(kPackerSource, 0);
  gl->Uniform2i(kPackerOrigin, source_.origin.x(), source_.origin.y());
  gl->Uniform2i(kPackerSourceSize, source_.size.width(), source_.size.height());
  gl->Uniform1i(kPackerHeight, source_.height);
  gl->Uniform2i(kPackerFlags, source_.flipped, source_.top_down);
  gl->Uniform1i(kPackerPlane, static_cast<GLint>(plane));
  gl->Uniform1i(kPackerSwap, swizzle_ == GL_BGRA_EXT);
  pass_->DrawInto(texture, size);
  pass_->End();
}

}  // namespace loom
