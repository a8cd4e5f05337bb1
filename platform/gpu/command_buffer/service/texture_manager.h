#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_TEXTURE_MANAGER_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_TEXTURE_MANAGER_H_

#include <cstdint>
#include <map>

#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/sequence_checker.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gpu/command_buffer/service/texture_base.h"

namespace gpu::gles2 {

// A client's name for a texture of its context. Holders keep the texture record alive; the GL
// texture itself goes with the manager that owns the name.
class LOOM_PLATFORM_EXPORT TextureRef : public base::RefCountedThreadSafe<TextureRef> {
 public:
  TextureRef(uint32_t client_id, base::scoped_refptr<Texture> texture);
  TextureRef(const TextureRef&) = delete;
  TextureRef& operator=(const TextureRef&) = delete;

  uint32_t client_id() const { return client_id_; }
  Texture* texture() const { return texture_.get(); }
  uint32_t service_id() const { return texture_->service_id(); }

 private:
  friend class base::RefCountedThreadSafe<TextureRef>;
  ~TextureRef();

  const uint32_t client_id_;
  const base::scoped_refptr<Texture> texture_;
};

// The textures of one context group by client id, with their base-level records. Owns the GL
// names it is given; lives on the thread of the group's contexts.
class LOOM_PLATFORM_EXPORT TextureManager {
 public:
  TextureManager();
  TextureManager(const TextureManager&) = delete;
  TextureManager& operator=(const TextureManager&) = delete;
  ~TextureManager();

  // Names the GL texture `service_id` as the client's `client_id`; null when the id is taken.
  TextureRef* CreateTexture(uint32_t client_id, uint32_t service_id, uint32_t target);
  TextureRef* GetTexture(uint32_t client_id) const;
  // Deletes the GL texture when `have_context` (the group's context is current).
  void RemoveTexture(uint32_t client_id, bool have_context);
  // Deletes every GL texture when `have_context`; else the names are only forgotten.
  void Destroy(bool have_context);

  // Records level 0 only: the service keeps no other level.
  void SetLevelInfo(TextureRef* ref, uint32_t target, int level, uint32_t internal_format,
                    int width, int height, int depth, int border, uint32_t format, uint32_t type,
                    const gfx::Rect& cleared_rect);
  void SetLevelCleared(TextureRef* ref, uint32_t target, int level, bool cleared);

 private:
  std::map<uint32_t, base::scoped_refptr<TextureRef>> textures_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace gpu::gles2

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_TEXTURE_MANAGER_H_
