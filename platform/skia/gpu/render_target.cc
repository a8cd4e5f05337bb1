#include "platform/skia/gpu/render_target.h"

#include <array>
#include <utility>

#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_deferred_display_list.h"

namespace skia_gpu {
namespace {

// `outer` less `inner`, which it contains unless empty, as up to four bands; some may be empty.
std::array<SkIRect, 4> Around(const SkIRect& outer, const SkIRect& inner) {
  if (inner.isEmpty()) return {outer};
  return {SkIRect::MakeLTRB(outer.left(), outer.top(), outer.right(), inner.top()),
          SkIRect::MakeLTRB(outer.left(), inner.bottom(), outer.right(), outer.bottom()),
          SkIRect::MakeLTRB(outer.left(), inner.top(), inner.left(), inner.bottom()),
          SkIRect::MakeLTRB(inner.right(), inner.top(), outer.right(), inner.bottom())};
}

}  // namespace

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
  SkIRect bounds = display_list->bounds_.makeOffset(x, y);
  if (bounds.intersect(SkIRect::MakeWH(characterization_.width(), characterization_.height()))) {
    pending_bounds_.join(bounds);
  }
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
  pending_bounds_.join(recorder_.TakeBounds());
  OpList work = std::exchange(pending_, {});
  const SkIRect bounds = std::exchange(pending_bounds_, {});
  if (context_->abandoned()) return;
  Refresh(bounds);
  for (const auto& op : work) op(&target_);
  unwritten_.join(bounds);
}

void RenderTarget::Refresh(const SkIRect& area) {
  GLPixels* gl = context_->glPixels();
  if (!gl_target_ || !gl || area.isEmpty() || fresh_.contains(area)) return;
  SkIRect joined = fresh_;
  joined.join(area);
  // The texture stays as it is in `fresh_`, where it may hold drawing GL does not have yet.
  for (const SkIRect& part : Around(joined, fresh_)) {
    // A target that cannot be read now is read again at the next draw.
    if (!part.isEmpty() && !gl->Read(*gl_target_, part, &texture_->pixels)) return;
  }
  fresh_ = joined;
}

void RenderTarget::WriteBack() {
  GLPixels* gl = context_->glPixels();
  if (!gl_target_ || unwritten_.isEmpty() || !gl) return;
  // A framebuffer that cannot be drawn now is tried again at the next flush.
  if (!gl->Write(*gl_target_, unwritten_, texture_->pixels)) return;
  unwritten_.setEmpty();
  fresh_.setEmpty();
}


void RenderTarget::WhenComplete(std::function<void()> callback) {
  context_->AddCompletedWork(std::move(callback));
}

}  // namespace skia_gpu
