#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_TEXTURE_BASE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_TEXTURE_BASE_H_

#include <cstdint>

#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gpu/command_buffer/service/shared_image/memory_image.h"

namespace gpu {

// A texture of a GPU context as the service keeps it: its GL name and target, the size of its
// base level and the image shown at that level, if any.
class LOOM_PLATFORM_EXPORT TextureBase : public base::RefCountedThreadSafe<TextureBase> {
 public:
  enum class ImageState { kUnbound, kBound, kCopied };

  TextureBase(uint32_t service_id, uint32_t target) : service_id_(service_id), target_(target) {}
  TextureBase(const TextureBase&) = delete;
  TextureBase& operator=(const TextureBase&) = delete;

  uint32_t service_id() const { return service_id_; }
  uint32_t target() const { return target_; }

  // The base level; other levels are not kept.
  void SetLevelInfo(const gfx::Size& size) { level_size_ = size; }
  const gfx::Size& GetLevelSize() const { return level_size_; }
  void SetLevelImage(base::scoped_refptr<MemoryImage> image, ImageState state) {
    level_image_ = std::move(image);
    level_image_state_ = state;
  }
  MemoryImage* GetLevelImage() const { return level_image_.get(); }
  ImageState level_image_state() const { return level_image_state_; }

  // Binds the texture to its target in the current GL context, if there is one.
  void BindInCurrentContext() const;

  void MarkContextLost() { context_lost_ = true; }
  bool context_lost() const { return context_lost_; }

 protected:
  friend class base::RefCountedThreadSafe<TextureBase>;
  virtual ~TextureBase() = default;

 private:
  const uint32_t service_id_;
  const uint32_t target_;
  gfx::Size level_size_;
  base::scoped_refptr<MemoryImage> level_image_;
  ImageState level_image_state_ = ImageState::kUnbound;
  bool context_lost_ = false;
};

namespace gles2 {

// A texture of a validating context, with what the service knows of its base level.
class Texture : public TextureBase {
 public:
  using TextureBase::TextureBase;

  void SetLevelFormat(uint32_t internal_format) { level_internal_format_ = internal_format; }
  uint32_t level_internal_format() const { return level_internal_format_; }
  // Whether the base level holds defined pixels.
  void SetLevelCleared(bool cleared) { level_cleared_ = cleared; }
  bool IsLevelCleared() const { return level_cleared_; }

 private:
  ~Texture() override = default;

  uint32_t level_internal_format_ = 0;
  bool level_cleared_ = false;
};

// A texture of a pass-through context.
class TexturePassthrough : public TextureBase {
 public:
  using TextureBase::TextureBase;

 private:
  ~TexturePassthrough() override = default;
};

}  // namespace gles2
}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_TEXTURE_BASE_H_
