#include "platform/skia/gpu/render_target.h"

#include <utility>

#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_deferred_display_list.h"

namespace skia_gpu {

RenderTarget::RenderTarget(sk_sp<GrDirectContext> context, sk_sp<Texture> texture,
                           const SkSurfaceCharacterization& characterization,
                           GrGLuint owned_texture_id, TextureReleaseProc release_proc,
                           ReleaseContext release_context)
    : context_(std::move(context)),
      texture_(std::move(texture)),
      characterization_(characterization),
      owned_texture_id_(owned_texture_id),
      release_proc_(release_proc),
      release_context_(release_context),
      recorder_(texture_->pixels.width(), texture_->pixels.height(),
                characterization_.surfaceProps()),
      target_(texture_->pixels, characterization_.surfaceProps()) {
  context_->AddRenderTarget(this);
}

RenderTarget::~RenderTarget() {
  Execute();
  WriteBack();
  context_->RemoveRenderTarget(this);
  if (owned_texture_id_) context_->threadSafeProxy()->textures()->Remove(owned_texture_id_);
  if (release_proc_) release_proc_(release_context_);
}

bool RenderTarget::AddDisplayList(sk_sp<const SkDeferredDisplayList> display_list, int x, int y) {
  const SkSurfaceCharacterization& recorded = display_list->characterization();
  if (!recorded.isValid() || recorded.contextInfo() != context_->threadSafeProxy().get() ||
      recorded.width() != characterization_.width() ||
      recorded.height() != characterization_.height() ||
      recorded.colorType() != characterization_.colorType()) {
    return false;
  }
  for (auto& op : recorder_.TakeOps()) pending_.push_back(std::move(op));
  pending_.push_back([display_list = std::move(display_list), x, y, texture = texture_,
                      props = characterization_.surfaceProps()](SkCanvas*) {
    SkCanvas canvas(texture->pixels, props);
    canvas.translate(static_cast<float>(x), static_cast<float>(y));
    Replay(display_list->ops_, &canvas);
  });
  return true;
}

void RenderTarget::Execute() {
  for (auto& op : recorder_.TakeOps()) pending_.push_back(std::move(op));
  OpList work = std::exchange(pending_, {});
  if (context_->abandoned()) return;
  for (const auto& op : work) op(&target_);
  unwritten_ = unwritten_ || !work.empty();
}

void RenderTarget::WriteBack() {
  GLPixels* gl = context_->glPixels();
  if (!gl_target_ || !unwritten_ || !gl) return;
  // A framebuffer that cannot be drawn now is tried again at the next flush.
  unwritten_ = !gl->Write(*gl_target_, texture_->pixels);
}


void RenderTarget::WhenComplete(std::function<void()> callback) {
  context_->AddCompletedWork(std::move(callback));
}

}  // namespace skia_gpu
