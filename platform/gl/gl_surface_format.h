#ifndef PLATFORM_GL_GL_SURFACE_FORMAT_H_
#define PLATFORM_GL_GL_SURFACE_FORMAT_H_

namespace gl {

// The pixel layout of a GL surface: RGBA with 8 bits a channel unless set to RGB565.
class GLSurfaceFormat {
 public:
  GLSurfaceFormat() = default;

  void SetRGB565() { rgb565_ = true; }
  bool IsRGB565() const { return rgb565_; }
  // Bits per pixel of the colour buffer.
  int GetBufferSize() const { return rgb565_ ? 16 : 32; }

  friend bool operator==(const GLSurfaceFormat&, const GLSurfaceFormat&) = default;

 private:
  bool rgb565_ = false;
};

}  // namespace gl

#endif  // PLATFORM_GL_GL_SURFACE_FORMAT_H_
