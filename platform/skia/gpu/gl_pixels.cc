#include "platform/skia/gpu/gl_pixels.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/skia/gpu/pixel_transfer_state.h"
#include "platform/skia/raster/pixel_rows.h"

namespace skia_gpu {

using skia_raster::ConvertRow;
using skia_raster::ExchangeRows;
using skia_raster::RowConversion;
using skia_raster::RowOrder;

namespace {

constexpr GrGLenum kSizedBGRA8 = 0x93A1;  // GL_BGRA8_EXT
constexpr GrGLenum kSizedRGBX8 = 0x96BA;  // GL_RGBX8_ANGLE
// Pixels that must be converted on their way in or out of GL pass through a band of rows this
// large, which stays in the CPU's cache between GL's copy and the conversion: a whole frame
// converted in memory costs a second pass as long as GL's own.
constexpr size_t kBandBytes = 256 * 1024;

void ClearPackState(ScopedPixelTransferState& state) {
  state.Set(TransferState::kPackBuffer, 0);
  state.Set(TransferState::kPackAlignment, 4);
  state.Set(TransferState::kPackRowLength, 0);
  state.Set(TransferState::kPackSkipRows, 0);
  state.Set(TransferState::kPackSkipPixels, 0);
}

void ClearUnpackState(ScopedPixelTransferState& state, int alignment) {
  state.Set(TransferState::kUnpackBuffer, 0);
  state.Set(TransferState::kUnpackAlignment, alignment);
  state.Set(TransferState::kUnpackRowLength, 0);
  state.Set(TransferState::kUnpackSkipRows, 0);
  state.Set(TransferState::kUnpackSkipPixels, 0);
}

// How the bound read framebuffer's colour is stored, which decides the reads it takes: 8-bit
// ones when normalized, float ones when float, none when integer. A default framebuffer (no
// attachment) is normalized; a framebuffer object is as its attachment, a texture or not.
GLint ColorComponentType(const GrGLInterface::Functions& gl, bool attachment) {
  GLint component_type = GL_UNSIGNED_NORMALIZED;
  if (!attachment || !gl.fGetFramebufferAttachmentParameteriv) return component_type;
  gl.fGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE,
                                          &component_type);
  return component_type;
}

bool IsBGRA(GrGLenum format) { return format == kSizedBGRA8 || format == GL_BGRA_EXT; }
bool IsRGBA(GrGLenum format) { return format == GL_RGBA8 || format == GL_RGBA; }
bool IsRGB(GrGLenum format) {
  return format == GL_RGB8 || format == GL_RGB || format == kSizedRGBX8;
}
bool IsHalfFloat(GrGLenum format) { return format == GL_RGBA16F; }

// Where the rows of an area (counted from the image's top) lie in GL and in memory of `rows`
// order, `height` rows tall: GL row gl_top + i is memory row memory_top + i, or the i-th from
// the area's last when one order is the other turned over.
struct AreaRows {
  int gl_top;
  int memory_top;
  bool turn;
};

AreaRows RowsOf(const GLTarget& target, RowOrder rows, int height, const SkIRect& area) {
  const bool gl_bottom_up = target.origin == kBottomLeft_GrSurfaceOrigin;
  const bool memory_bottom_up = rows == RowOrder::kBottomUp;
  return {gl_bottom_up ? height - area.bottom() : area.top(),
          memory_bottom_up ? height - area.bottom() : area.top(), gl_bottom_up != memory_bottom_up};
}

}  // namespace

GLPixels::GLPixels(sk_sp<const GrGLInterface> gl)
    : gl_(std::move(gl)),
      bgra_textures_(gl_->fExtensions.has("GL_EXT_texture_format_BGRA8888")),
      bgra_reads_(gl_->fExtensions.has("GL_EXT_read_format_bgra")),
      reverse_reads_(gl_->fExtensions.has("GL_ANGLE_pack_reverse_row_order")) {}

GLPixels::~GLPixels() {
  const GrGLInterface::Functions& gl = gl_->fFunctions;
  for (GrGLuint& framebuffer : framebuffers_) {
    if (framebuffer) gl.fDeleteFramebuffers(1, &framebuffer);
  }
  if (staging_texture_) gl.fDeleteTextures(1, &staging_texture_);
}

void GLPixels::DropKeptMemory() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  pool_->DropKept();
  std::vector<uint8_t>().swap(band_);
}

void GLPixels::Abandon() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  framebuffers_[0] = framebuffers_[1] = 0;
  staging_texture_ = 0;
}

GrGLuint GLPixels::ScratchFramebuffer(int which) {
  if (!framebuffers_[which]) gl_->fFunctions.fGenFramebuffers(1, &framebuffers_[which]);
  return framebuffers_[which];
}

bool GLPixels::Read(const GLTarget& target, const SkIRect& area, SkBitmap* pixels, RowOrder rows) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const GrGLInterface::Functions& gl = gl_->fFunctions;
  ScopedPixelTransferState state(gl);
  GrGLuint framebuffer = target.framebuffer;
  if (target.texture) {
    framebuffer = ScratchFramebuffer(0);
    state.Set(TransferState::kReadFramebuffer, static_cast<GLint>(framebuffer));
    gl.fFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                             target.texture, 0);
  } else {
    state.Set(TransferState::kReadFramebuffer, static_cast<GLint>(framebuffer));
  }
  const bool complete = gl.fCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // The format says how to read; colour GL stores otherwise would refuse the read, and is not
  // read.
  const bool floats = IsHalfFloat(target.format);
  const bool read = complete && ColorComponentType(gl, framebuffer != 0) ==
                                    (floats ? GL_FLOAT : GL_UNSIGNED_NORMALIZED);
  if (read && !area.isEmpty()) ReadBound(target, area, floats, pixels, rows);
  if (target.texture) {
    gl.fFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  }
  return read;
}

bool GLPixels::CanWrite(GrGLenum format) {
  return IsBGRA(format) || IsRGBA(format) || IsRGB(format) || IsHalfFloat(format);
}

// GL hands over a texture's rows fastest in the texture's own channel order, so an RGBA
// texture is read as RGBA, and swapped here when the memory is in platform order rather than
// read as BGRA. 8-bit rows land where they belong, a band at a time, and are swapped or turned
// over there while the band is still in the CPU's cache, with no copy out of a band on the side.
void GLPixels::ReadBound(const GLTarget& target, const SkIRect& area, bool floats, SkBitmap* pixels,
                         RowOrder rows) {
  if (floats) return ReadFloats(target, area, pixels, rows);
  const GrGLInterface::Functions& gl = gl_->fFunctions;
  const int width = area.width();
  const int height = area.height();
  const bool rgba_memory = pixels->colorType() == kRGBA_8888_SkColorType;
  const bool bgra = !rgba_memory && bgra_reads_ && !IsRGBA(target.format) && !IsRGB(target.format);
  // Whether GL hands the rows over in the memory's order.
  const bool in_order = rgba_memory || bgra;
  // GL's first row is the bottom one of a bottom-left image, which top-down memory holds last.
  // GL turns the rows over itself where it can, unless they are swapped here anyway: turning
  // them in the same pass costs nothing more, and llvmpipe's turned read costs more than its
  // plain one.
  const AreaRows at = RowsOf(target, rows, pixels->height(), area);
  const bool gl_turns = at.turn && reverse_reads_ && in_order;
  const bool turn = at.turn && !gl_turns;
  ScopedPixelTransferState state(gl);
  ClearPackState(state);
  if (reverse_reads_) state.Set(TransferState::kPackReverseRowOrder, gl_turns ? 1 : 0);
  state.Set(TransferState::kPackRowLength, static_cast<GLint>(pixels->rowBytes() / 4));
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  const int band_rows =
      in_order && !turn ? height : static_cast<int>(std::max<size_t>(1, kBandBytes / row_bytes));
  for (int y = 0; y < height; y += band_rows) {
    const int count = std::min(band_rows, height - y);
    const int top = at.turn ? at.memory_top + height - y - count : at.memory_top + y;
    auto* first = reinterpret_cast<uint8_t*>(pixels->getAddr32(area.left(), top));
    gl.fReadPixels(area.left(), at.gl_top + y, width, count, bgra ? GL_BGRA_EXT : GL_RGBA,
                   GL_UNSIGNED_BYTE, first);
    FixRows(!in_order, turn, first, pixels->rowBytes(), width, count);
  }
}

// Swaps red and blue in `rows` rows of `width` pixels from `first`, `row_bytes` apart, and
// turns their order over when `turn`, each row read and written once.
void GLPixels::FixRows(bool swap, bool turn, uint8_t* first, size_t row_bytes, int width,
                       int rows) {
  const auto row = [&](int r) { return first + row_bytes * static_cast<size_t>(r); };
  int r = 0;
  if (turn) {
    for (; r < rows - 1 - r; ++r) ExchangeRows(swap, row(r), row(rows - 1 - r), width);
  }
  if (!swap) return;
  // Rows not yet swapped: all of them, or the middle one of a turned band.
  for (const int end = turn ? rows - r : rows; r < end; ++r) {
    ConvertRow(RowConversion::kSwapRedBlue, row(r), row(r), width);
  }
}

// Float colour is read as the floats every float framebuffer gives, and narrowed here, through
// the band.
void GLPixels::ReadFloats(const GLTarget& target, const SkIRect& area, SkBitmap* pixels,
                          RowOrder rows) {
  const GrGLInterface::Functions& gl = gl_->fFunctions;
  const int width = area.width();
  const int height = area.height();
  const AreaRows at = RowsOf(target, rows, pixels->height(), area);
  const bool gl_turns = at.turn && reverse_reads_;
  ScopedPixelTransferState state(gl);
  ClearPackState(state);
  if (reverse_reads_) state.Set(TransferState::kPackReverseRowOrder, gl_turns ? 1 : 0);
  const size_t band_row_bytes = static_cast<size_t>(width) * 16;
  const int band_rows = BandRows(band_row_bytes);
  for (int y = 0; y < height; y += band_rows) {
    const int count = std::min(band_rows, height - y);
    gl.fReadPixels(area.left(), at.gl_top + y, width, count, GL_RGBA, GL_FLOAT, band_.data());
    for (int r = 0; r < count; ++r) {
      const int gl_row = gl_turns ? y + count - 1 - r : y + r;
      const int row = at.turn ? height - 1 - gl_row : gl_row;
      ConvertRow(
          RowConversion::kFromFloatRGBA, band_.data() + band_row_bytes * static_cast<size_t>(r),
          reinterpret_cast<uint8_t*>(pixels->getAddr32(area.left(), at.memory_top + row)), width);
    }
  }
}

int GLPixels::BandRows(size_t row_bytes) {
  const int rows = static_cast<int>(std::max<size_t>(1, kBandBytes / row_bytes));
  band_.resize(std::max(band_.size(), row_bytes * static_cast<size_t>(rows)));
  return rows;
}

// Pixels already in the texture's order and row order go to GL as they are; the others pass
// through the band, each band written where its rows belong.
bool GLPixels::Write(const GLTarget& target, const SkIRect& area, const SkBitmap& pixels,
                     RowOrder rows) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!target.texture) return WriteFramebuffer(target, area, pixels, rows);
  if (!CanWrite(target.format)) return false;
  const int width = area.width();
  const int height = area.height();
  const AreaRows at = RowsOf(target, rows, pixels.height(), area);
  const bool rgb = IsRGB(target.format);
  // A half-float texture takes floats, which GL narrows.
  const bool floats = IsHalfFloat(target.format);
  const bool bgra = IsBGRA(target.format);
  // Only memory of a surface over an RGBA texture is in RGBA order; it converts to nothing else.
  const bool rgba_memory = pixels.colorType() == kRGBA_8888_SkColorType;
  if (rgba_memory && (rgb || floats)) return false;
  const RowConversion conversion = rgba_memory
                                       ? (bgra ? RowConversion::kSwapRedBlue : RowConversion::kCopy)
                                   : bgra   ? RowConversion::kCopy
                                   : rgb    ? RowConversion::kToRGB
                                   : floats ? RowConversion::kToFloatRGBA
                                            : RowConversion::kSwapRedBlue;
  const GrGLenum format = bgra ? GL_BGRA_EXT : rgb ? GL_RGB : GL_RGBA;
  const GrGLenum type = floats ? GL_FLOAT : GL_UNSIGNED_BYTE;
  const GrGLInterface::Functions& gl = gl_->fFunctions;
  ScopedPixelTransferState state(gl);
  ClearUnpackState(state, rgb ? 1 : 4);
  state.Set(TransferState::kTexture2D, static_cast<GLint>(target.texture));
  if (!at.turn && conversion == RowConversion::kCopy) {
    state.Set(TransferState::kUnpackRowLength, static_cast<GLint>(pixels.rowBytes() / 4));
    gl.fTexSubImage2D(GL_TEXTURE_2D, 0, area.left(), at.gl_top, width, height, format,
                      GL_UNSIGNED_BYTE, pixels.getAddr(area.left(), at.memory_top));
    return true;
  }
  const size_t band_row_bytes = static_cast<size_t>(width) * (rgb ? 3 : floats ? 16 : 4);
  const int band_rows = BandRows(band_row_bytes);
  for (int y = 0; y < height; y += band_rows) {
    const int count = std::min(band_rows, height - y);
    // Memory is read in its own order, which the CPU prefetches best; the band takes the turn.
    for (int r = 0; r < count; ++r) {
      ConvertRow(conversion,
                 static_cast<const uint8_t*>(pixels.getAddr(area.left(), at.memory_top + y + r)),
                 band_.data() + band_row_bytes * static_cast<size_t>(at.turn ? count - 1 - r : r),
                 width);
    }
    gl.fTexSubImage2D(GL_TEXTURE_2D, 0, area.left(),
                      at.turn ? at.gl_top + height - y - count : at.gl_top + y, width, count,
                      format, type, band_.data());
  }
  return true;
}

// A framebuffer takes no upload: the pixels are staged in a texture in the framebuffer's own
// row order and blitted as they lie, which GL can do as a plain copy.
bool GLPixels::WriteFramebuffer(const GLTarget& target, const SkIRect& area, const SkBitmap& pixels,
                                RowOrder rows) {
  const GrGLInterface::Functions& gl = gl_->fFunctions;
  const int width = pixels.width();
  const int height = pixels.height();
  if (!staging_texture_ || staging_width_ != width || staging_height_ != height) {
    if (staging_texture_) gl.fDeleteTextures(1, &staging_texture_);
    GrGLenum format = 0;
    staging_texture_ = CreateTexture(width, height, &format);
    staging_width_ = width;
    staging_height_ = height;
  }
  const GrGLenum staging_format = bgra_textures_ ? GL_BGRA_EXT : GL_RGBA;
  if (!staging_texture_ ||
      !Write({staging_texture_, staging_format, 0, target.origin}, area, pixels, rows)) {
    return false;
  }
  ScopedPixelTransferState state(gl);
  state.Set(TransferState::kReadFramebuffer, static_cast<GLint>(ScratchFramebuffer(1)));
  gl.fFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           staging_texture_, 0);
  state.Set(TransferState::kDrawFramebuffer, static_cast<GLint>(target.framebuffer));
  const bool complete =
      gl.fCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
      gl.fCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    state.Set(TransferState::kScissorTest, GL_FALSE);
    const int top = RowsOf(target, rows, height, area).gl_top;
    const int bottom = top + area.height();
    gl.fBlitFramebuffer(area.left(), top, area.right(), bottom, area.left(), top, area.right(),
                        bottom, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  gl.fFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  return complete;
}

GrGLuint GLPixels::CreateTexture(int width, int height, GrGLenum* format) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  *format = bgra_textures_ ? GL_BGRA_EXT : GL_RGBA8;
  return CreateTexture(width, height, *format);
}

GrGLuint GLPixels::CreateTexture(int width, int height, GrGLenum format) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  GrGLenum internal_format = 0;
  GrGLenum data_format = 0;
  if (IsBGRA(format) && bgra_textures_) {
    internal_format = data_format = GL_BGRA_EXT;
  } else if (IsRGBA(format)) {
    internal_format = GL_RGBA8;
    data_format = GL_RGBA;
  } else if (IsRGB(format)) {
    internal_format = GL_RGB8;
    data_format = GL_RGB;
  } else {
    return 0;
  }
  const GrGLInterface::Functions& gl = gl_->fFunctions;
  GrGLuint texture = 0;
  gl.fGenTextures(1, &texture);
  ScopedPixelTransferState state(gl);
  ClearUnpackState(state, 4);
  state.Set(TransferState::kTexture2D, static_cast<GLint>(texture));
  gl.fTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.fTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.fTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.fTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.fTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal_format), width, height, 0,
                 data_format, GL_UNSIGNED_BYTE, nullptr);
  return texture;
}

bool GLPixels::IsTexture(GrGLuint texture) const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const auto& is_texture = gl_->fFunctions.fIsTexture;
  return !is_texture || is_texture(texture) == GL_TRUE;
}

void GLPixels::DeleteTexture(GrGLuint texture) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (texture) gl_->fFunctions.fDeleteTextures(1, &texture);
}

sk_sp<Texture> WrapGLTexture(GLPixels& gl, const GrBackendTexture& backend_texture,
                             GrSurfaceOrigin origin, WrapFor use) {
  GrGLTextureInfo info;
  if (!backend_texture.getGLTextureInfo(&info) || info.fTarget != GL_TEXTURE_2D || !info.fID ||
      !gl.IsTexture(info.fID)) {
    return nullptr;
  }
  auto texture = sk_make_sp<Texture>();
  texture->format = backend_texture.getBackendFormat();
  const SkColorType order = IsRGBA(info.fFormat) ? kRGBA_8888_SkColorType : kN32_SkColorType;
  // A surface's memory takes GL's row order, which its write-backs then copy as it lies; an
  // image's stays top-down for everything that samples it.
  if (use == WrapFor::kSurface && origin == kBottomLeft_GrSurfaceOrigin) {
    texture->rows = RowOrder::kBottomUp;
  }
  if (!gl.AllocPixels(backend_texture.width(), backend_texture.height(), order, &texture->pixels) ||
      !gl.Read({info.fID, info.fFormat, 0, origin},
               use == WrapFor::kImage ? texture->pixels.bounds() : SkIRect(), &texture->pixels,
               texture->rows)) {
    return nullptr;
  }
  return texture;
}

}  // namespace skia_gpu
