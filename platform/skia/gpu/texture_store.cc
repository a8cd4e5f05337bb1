/*
 * Keeps the pixels of simulated textures in a map from id to counted texture, guarded by one lock.
 * Create allocates a bitmap and passes it to Adopt, which checks it and files it under the next
 * id. Ids count up from 1, so 0 can stand for failure. Find returns a counted reference, so a
 * texture found before Remove or Clear stays usable after it.
 */
#include "platform/skia/gpu/texture_store.h"

#include <utility>

namespace skia_gpu {

GrGLuint TextureStore::Create(int width, int height, const GrBackendFormat& format, int max_size) {
  if (width <= 0 || height <= 0 || width > max_size || height > max_size) return 0;
  SkBitmap pixels;
  // Allocated zeroed.
  if (!pixels.tryAllocPixels(SkImageInfo::MakeN32Premul(width, height))) return 0;
  return Adopt(pixels, format, max_size);
}

GrGLuint TextureStore::Adopt(const SkBitmap& pixels, const GrBackendFormat& format,
                             int max_size) {
  if (pixels.drawsNothing() || pixels.colorType() != kN32_SkColorType ||
      pixels.width() > max_size || pixels.height() > max_size) {
    return 0;
  }
  auto texture = sk_make_sp<Texture>();
  texture->pixels = pixels;
  texture->format = format;
  // The texture is complete before the lock is taken, so no other thread can find it half filled.
  base::AutoLock hold(lock_);
  GrGLuint id = next_id_++;
  textures_.emplace(id, std::move(texture));
  return id;
}

sk_sp<Texture> TextureStore::Find(GrGLuint id) const {
  base::AutoLock hold(lock_);
  auto it = textures_.find(id);
  return it == textures_.end() ? nullptr : it->second;
}

sk_sp<Texture> TextureStore::Find(const GrBackendTexture& backend_texture) const {
  GrGLTextureInfo info;
  if (!backend_texture.getGLTextureInfo(&info)) return nullptr;
  // Find by id takes the lock itself, so it must not be held here.
  sk_sp<Texture> texture = Find(info.fID);
  if (!texture || texture->pixels.width() != backend_texture.width() ||
      texture->pixels.height() != backend_texture.height() ||
      texture->format.textureType() != backend_texture.getBackendFormat().textureType()) {
    return nullptr;
  }
  return texture;
}

void TextureStore::Remove(GrGLuint id) {
  base::AutoLock hold(lock_);
  textures_.erase(id);
}

void TextureStore::Clear() {
  base::AutoLock hold(lock_);
  textures_.clear();
}

}  // namespace skia_gpu
