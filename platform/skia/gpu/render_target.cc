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
      target_(texture_->pixels, characterization_.surfaceProps(), texture_->rows) {
  context_->AddFlushTarget(this);
}

RenderTarget::~RenderTarget() {
  Execute();
  WriteBack();
  context_->RemoveFlushTarget(this);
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
  pending_.Append(recorder_.TakeOps());
  for (const SkIRect& rect : display_list->bounds_.rects()) {
    SkIRect bounds = rect.makeOffset(x, y);
    if (bounds.intersect(SkIRect::MakeWH(characterization_.width(), characterization_.height()))) {
      pending_bounds_.Add(bounds);
    }
  }
  pending_.Add([display_list = std::move(display_list), x, y, texture = texture_,
                props = characterization_.surfaceProps()](SkCanvas*) {
    SkCanvas canvas(texture->pixels, props, texture->rows);
    // A list holds many small draws: they wait and are drawn together, in row bands on
    // several threads, before the list's images are let go.
    canvas.setDeferDraws(true);
    canvas.translate(static_cast<float>(x), static_cast<float>(y));
    Replay(display_list->ops_, &canvas);
    canvas.flushDraws();
  });
  return true;
}

void RenderTarget::Execute() {
  pending_.Append(recorder_.TakeOps());
  pending_bounds_.Add(recorder_.TakeBounds());
  OpList work = std::exchange(pending_, {});
  // Read first where the write-back will go: past its cap the region grows to a box, which
  // must hold GL's pixels where nothing is drawn.
  DrawRegion drawn = unwritten_;
  drawn.Add(std::exchange(pending_bounds_, {}));
  if (context_->abandoned()) return;
  Refresh(drawn);
  work.Run(&target_);
  unwritten_ = drawn;
}

void RenderTarget::Refresh(const DrawRegion& area) {
  GLPixels* gl = context_->glPixels();
  if (!gl_target_ || !gl || area.isEmpty()) return;
  DrawRegion joined = fresh_;
  joined.Add(area);
  // The texture stays as it is in `fresh_`, where it may hold drawing GL does not have yet.
  for (const SkIRect& rect : joined.rects()) {
    // A target that cannot be read now is read again at the next draw.
    if (!fresh_.ForEachPartOutside(rect, [&](const SkIRect& part) {
          return gl->Read(*gl_target_, part, &texture_->pixels, texture_->rows);
        })) {
      return;
    }
  }
  fresh_ = joined;
}

void RenderTarget::WriteBack() {
  GLPixels* gl = context_->glPixels();
  if (!gl_target_ || unwritten_.isEmpty() || !gl) return;
  for (const SkIRect& rect : unwritten_.rects()) {
    // A framebuffer that cannot be drawn now is tried again at the next flush.
    if (!gl->Write(*gl_target_, rect, texture_->pixels, texture_->rows)) return;
  }
  unwritten_.setEmpty();
  fresh_.setEmpty();
}


void RenderTarget::WhenComplete(std::function<void()> callback) {
  context_->AddCompletedWork(std::move(callback));
}

}  // namespace skia_gpu
