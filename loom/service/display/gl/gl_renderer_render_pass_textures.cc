#include <vector>

#include "loom/service/display/gl/gl_renderer.h"
#include "loom/service/display/output/output_surface.h"
#include "platform/base/check.h"
#include "platform/frame/context/context_provider.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

ResourceFormat GLRenderer::CurrentRenderPassResourceFormat() const {
  if (CurrentRenderPassColorSpace().IsHDR()) return RGBA_F16;
  // A context may sample BGRA textures yet refuse them immutable storage; a backing made with
  // storage it refuses has none, and its pass draws black.
  const gpu::Capabilities& caps = output_surface_->context_provider()->ContextCapabilities();
  if (caps.texture_format_bgra8888 && (!caps.texture_storage || caps.texture_storage_bgra8888)) {
    return BGRA_8888;
  }
  return RGBA_8888;
}

// A backing is kept while it is at least as large as its pass needs and has mipmaps where
// they are wanted; the others go before any pass of the frame is bound.
void GLRenderer::UpdateRenderPassTextures(
    const AggregatedRenderPassList& render_passes_in_draw_order,
    const RenderPassRequirementsMap& requirements) {
  std::vector<AggregatedRenderPassId> passes_to_delete;
  for (const auto& [id, texture] : render_pass_textures_) {
    auto it = requirements.find(id);
    const bool keep = it != requirements.end() &&
                      texture.size().width() >= it->second.size.width() &&
                      texture.size().height() >= it->second.size.height() &&
                      (!it->second.generate_mipmap || texture.mipmap());
    if (!keep) passes_to_delete.push_back(id);
  }
  for (AggregatedRenderPassId id : passes_to_delete) {
    render_pass_textures_.erase(id);
    cached_backdrop_images_.erase(id);
  }
}

bool GLRenderer::AllocateRenderPassResourceIfNeeded(AggregatedRenderPassId render_pass_id,
                                                    const RenderPassRequirements& requirements) {
  const ResourceFormat format = CurrentRenderPassResourceFormat();
  const gfx::ColorSpace color_space = CurrentRenderPassColorSpace();
  auto it = render_pass_textures_.find(render_pass_id);
  if (it != render_pass_textures_.end()) {
    // The pass draws in its space of this frame, and its backing is read as being in the space
    // it was made for: a backing made for another is replaced.
    if (it->second.format() == format && it->second.color_space() == color_space) return false;
    render_pass_textures_.erase(it);
    cached_backdrop_images_.erase(render_pass_id);
  }
  render_pass_textures_.try_emplace(render_pass_id, output_surface_->context_provider(),
                                    requirements.size, format, color_space,
                                    requirements.generate_mipmap);
  return true;
}

bool GLRenderer::IsRenderPassResourceAllocated(AggregatedRenderPassId render_pass_id) const {
  return render_pass_textures_.contains(render_pass_id);
}

gfx::Size GLRenderer::GetRenderPassBackingPixelSize(AggregatedRenderPassId render_pass_id) {
  auto it = render_pass_textures_.find(render_pass_id);
  DCHECK(it != render_pass_textures_.end());
  return it == render_pass_textures_.end() ? gfx::Size() : it->second.size();
}

const ScopedRenderPassTexture* GLRenderer::render_pass_texture_for_testing(
    AggregatedRenderPassId id) const {
  auto it = render_pass_textures_.find(id);
  return it == render_pass_textures_.end() ? nullptr : &it->second;
}

// Content drawn into a pass is tinted, if at all, where the pass is drawn into the root.
void GLRenderer::BindFramebufferToTexture(AggregatedRenderPassId render_pass_id) {
  tint_gl_composited_content_ = false;
  solid_color_pass_.reset();
  gl_->BindFramebuffer(GL_FRAMEBUFFER, offscreen_framebuffer_id_);
  auto it = render_pass_textures_.find(render_pass_id);
  DCHECK(it != render_pass_textures_.end());
  current_framebuffer_texture_ = it == render_pass_textures_.end() ? nullptr : &it->second;
  if (!current_framebuffer_texture_) return;
  gl_->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                            current_framebuffer_texture_->id(), 0);
  if (!overdraw_feedback()) {
    SetStencilEnabled(false);
    return;
  }
  if (!stencil_buffer_id_) gl_->GenRenderbuffers(1, &stencil_buffer_id_);
  const gfx::Size& size = current_framebuffer_texture_->size();
  if (size != stencil_buffer_size_) {
    gl_->BindRenderbuffer(GL_RENDERBUFFER, stencil_buffer_id_);
    gl_->RenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, size.width(), size.height());
    gl_->BindRenderbuffer(GL_RENDERBUFFER, 0);
    stencil_buffer_size_ = size;
  }
  gl_->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                               stencil_buffer_id_);
  SetupOverdrawFeedback();
  SetStencilEnabled(true);
}

// Mipmaps are regenerated when the pass is next sampled, not after every redraw.
void GLRenderer::GenerateMipmap() {
  if (current_framebuffer_texture_) {
    current_framebuffer_texture_->set_mipmap_state(ScopedRenderPassTexture::kMipmapsStale);
  }
}

}  // namespace loom
