#ifndef PLATFORM_GL_GL_IMAGE_H_
#define PLATFORM_GL_GL_IMAGE_H_

#include "platform/base/memory/ref_counted.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/size.h"

namespace gl {

// An image that a GL surface can show as a layer of its own. Shared by reference, also across
// threads.
class GLImage : public base::RefCountedThreadSafe<GLImage> {
 public:
  GLImage(const GLImage&) = delete;
  GLImage& operator=(const GLImage&) = delete;

  virtual gfx::Size GetSize() const = 0;
  virtual void SetColorSpace(const gfx::ColorSpace& color_space) = 0;

 protected:
  friend class base::RefCountedThreadSafe<GLImage>;
  GLImage() = default;
  virtual ~GLImage() = default;
};

}  // namespace gl

#endif  // PLATFORM_GL_GL_IMAGE_H_
