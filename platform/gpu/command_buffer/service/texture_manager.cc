/*
 * Maps client ids to reference-counted texture records and settles what becomes of the GL names
 * behind them. The level setters write through a ref into its record, and Destroy applies
 * RemoveTexture to the whole map. The destructor does so without a context, so an owner that wants
 * the GL textures deleted must call Destroy(true) first, with its context current.
 */
#include "platform/gpu/command_buffer/service/texture_manager.h"

#include <utility>

#include "platform/gl/gl_bindings.h"

namespace gpu::gles2 {

TextureRef::TextureRef(uint32_t client_id, base::scoped_refptr<Texture> texture)
    : client_id_(client_id), texture_(std::move(texture)) {}

TextureRef::~TextureRef() = default;

TextureManager::TextureManager() = default;

TextureManager::~TextureManager() { Destroy(/*have_context=*/false); }

TextureRef* TextureManager::CreateTexture(uint32_t client_id, uint32_t service_id,
                                          uint32_t target) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto [it, inserted] = textures_.try_emplace(client_id);
  // A taken id keeps its old texture, and `service_id` is not taken over.
  if (!inserted) return nullptr;
  it->second = base::MakeRefCounted<TextureRef>(client_id,
                                                base::MakeRefCounted<Texture>(service_id, target));
  return it->second.get();
}

TextureRef* TextureManager::GetTexture(uint32_t client_id) const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = textures_.find(client_id);
  return it == textures_.end() ? nullptr : it->second.get();
}

void TextureManager::RemoveTexture(uint32_t client_id, bool have_context) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = textures_.find(client_id);
  if (it == textures_.end()) return;
  if (have_context) {
    const GLuint service_id = it->second->service_id();
    glDeleteTextures(1, &service_id);
  } else {
    // No GL call is possible here, so whoever still holds the record learns of the loss from this
    // flag.
    it->second->texture()->MarkContextLost();
  }
  // Comes last, since dropping the map's reference may destroy the ref and the record used above.
  textures_.erase(it);
}

void TextureManager::Destroy(bool have_context) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  while (!textures_.empty()) RemoveTexture(textures_.begin()->first, have_context);
}

void TextureManager::SetLevelInfo(TextureRef* ref, uint32_t /*target*/, int level,
                                  uint32_t internal_format, int width, int height, int /*depth*/,
                                  int /*border*/, uint32_t /*format*/, uint32_t /*type*/,
                                  const gfx::Rect& cleared_rect) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (level != 0) return;
  Texture* texture = ref->texture();
  texture->SetLevelInfo(gfx::Size(width, height));
  texture->SetLevelFormat(internal_format);
  // The cleared rect must match the whole level from its origin: for a 4x4 level, 4x4 at (0,0)
  // counts and 4x2 does not. An empty level is never recorded as cleared here.
  texture->SetLevelCleared(cleared_rect == gfx::Rect(width, height) && !cleared_rect.IsEmpty());
}

void TextureManager::SetLevelCleared(TextureRef* ref, uint32_t /*target*/, int level,
                                     bool cleared) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (level != 0) return;
  ref->texture()->SetLevelCleared(cleared);
}

}  // namespace gpu::gles2
