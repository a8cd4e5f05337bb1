/*
 * Makes GPU surfaces, either around a texture the caller already has or around one newly created
 * in the context's texture store, and passes their drawing and flushing on to the context. A
 * factory first narrows the recording context to a live direct one, then has the thread-safe proxy
 * build a characterization, and hands both, with the texture, to a RenderTarget that the surface
 * owns. Flushes and waits go through that target to its whole context. A surface without a render
 * target has no pending GPU work, so the methods test for that first and return early.
 */
#include <algorithm>
#include <memory>
#include <utility>

#include "platform/skia/gpu/gl_pixels.h"
#include "platform/skia/gpu/gpu_image.h"
#include "platform/skia/gpu/render_target.h"
#include "platform/skia/gpu/texture_store.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_deferred_display_list.h"
#include "platform/skia/sk_surface.h"

namespace {

// The direct context behind `context`, when it is one and alive.
GrDirectContext* LiveDirectContext(GrRecordingContext* context) {
  GrDirectContext* direct = context ? context->asDirectContext() : nullptr;
  return direct && !direct->abandoned() ? direct : nullptr;
}

}  // namespace

sk_sp<SkSurface> SkSurface::MakeFromBackendTexture(
    GrRecordingContext* context, const GrBackendTexture& backend_texture, GrSurfaceOrigin origin,
    int sample_count, SkColorType color_type, sk_sp<SkColorSpace> color_space,
    const SkSurfaceProps* props, TextureReleaseProc release_proc, ReleaseContext release_context) {
  GrDirectContext* direct = LiveDirectContext(context);
  sk_sp<skia_gpu::Texture> texture;
  GrGLTextureInfo gl_info;
  const bool over_gl = direct && direct->glPixels();
  // The two lookups do not back each other up: over GL, a format that cannot be written leaves
  // `texture` null, and the texture store is not asked.
  if (over_gl) {
    // Read when drawn: others may write the texture until then.
    if (backend_texture.getGLTextureInfo(&gl_info) &&
        skia_gpu::GLPixels::CanWrite(gl_info.fFormat)) {
      texture = skia_gpu::WrapGLTexture(*direct->glPixels(), backend_texture, origin,
                                        skia_gpu::WrapFor::kSurface);
    }
  } else if (direct) {
    texture = direct->threadSafeProxy()->textures()->Find(backend_texture);
  }
  // This stays invalid when no texture was found, so the one check below covers a missing or
  // abandoned context, an unusable texture and refused parameters alike.
  SkSurfaceCharacterization characterization;
  if (texture) {
    characterization = direct->threadSafeProxy()->createCharacterization(
        0,
        SkImageInfo::Make(backend_texture.width(), backend_texture.height(), color_type,
                          kPremul_SkAlphaType, std::move(color_space)),
        backend_texture.getBackendFormat(), std::max(sample_count, 1), origin,
        props ? *props : SkSurfaceProps(), backend_texture.hasMipmaps());
  }
  if (!characterization.isValid()) {
    // The release procedure runs on refusal too, so a caller hands over `release_context` whatever
    // the outcome and must not release it again after a null return.
    if (release_proc) release_proc(release_context);
    return nullptr;
  }
  auto render_target = std::make_unique<skia_gpu::RenderTarget>(
      sk_ref_sp(direct), std::move(texture), characterization, 0, release_proc, release_context);
  // `gl_info` is filled in by now: over GL, a texture exists only if getGLTextureInfo() succeeded.
  if (over_gl) render_target->set_gl_target({gl_info.fID, gl_info.fFormat, 0, origin});
  return sk_sp<SkSurface>(new SkSurface(std::move(render_target)));
}

sk_sp<SkSurface> SkSurface::MakeRenderTarget(GrRecordingContext* context, SkBudgeted /*budgeted*/,
                                             const SkImageInfo& info, int sample_count,
                                             GrSurfaceOrigin origin, const SkSurfaceProps* props,
                                             bool should_create_with_mips) {
  GrDirectContext* direct = LiveDirectContext(context);
  if (!direct) return nullptr;
  GrContextThreadSafeProxy* proxy = direct->threadSafeProxy().get();
  GrBackendFormat format = proxy->defaultBackendFormat(info.colorType(), GrRenderable::kYes);
  SkSurfaceCharacterization characterization = proxy->createCharacterization(
      0, info, format, std::max(sample_count, 1), origin, props ? *props : SkSurfaceProps(),
      should_create_with_mips);
  if (!characterization.isValid()) return nullptr;
  // An id of 0 means the store could not create the texture. The id also goes to the render
  // target, where a wrapped texture passes 0 instead.
  GrGLuint id = proxy->textures()->Create(info.width(), info.height(), format,
                                          direct->maxRenderTargetSize());
  if (!id) return nullptr;
  return sk_sp<SkSurface>(new SkSurface(std::make_unique<skia_gpu::RenderTarget>(
      sk_ref_sp(direct), proxy->textures()->Find(id), characterization, id, nullptr, nullptr)));
}

sk_sp<SkSurface> SkSurface::MakeRenderTarget(GrRecordingContext* context,
                                             const SkSurfaceCharacterization& characterization,
                                             SkBudgeted budgeted) {
  // The context is compared by the address of its proxy, so a characterization made for another
  // context is refused even if its values are equal.
  if (!context || !characterization.isValid() ||
      characterization.contextInfo() != context->threadSafeProxy().get() ||
      characterization.usesGLFBO0()) {
    return nullptr;
  }
  // Only these fields carry over. The other overload builds a new characterization and picks the
  // format again from the colour type.
  return MakeRenderTarget(context, budgeted, characterization.imageInfo(),
                          characterization.sampleCount(), characterization.origin(),
                          &characterization.surfaceProps(), characterization.isMipMapped());
}

// `bitmap_` and `props_` read the render target before it is moved away. Members are initialized
// in the order the class declares them, so `render_target_` has to be declared after both.
SkSurface::SkSurface(std::unique_ptr<skia_gpu::RenderTarget> render_target)
    : bitmap_(render_target->texture()->pixels),
      props_(render_target->characterization().surfaceProps()),
      render_target_(std::move(render_target)) {}

void SkSurface::ExecutePending(const SkIRect& area) {
  if (!render_target_) return;
  render_target_->Execute();
  // Only the surface's own pixels are read, whatever area a caller names.
  SkIRect within = area;
  // Pending work has run by now even if the area misses the surface; only the refresh is skipped
  // then. On a 4×4 surface, an area from (2, 2) to (10, 10) is refreshed from (2, 2) to (4, 4).
  if (within.intersect(bitmap_.bounds())) render_target_->Refresh(skia_gpu::DrawRegion(within));
}

bool SkSurface::draw(sk_sp<const SkDeferredDisplayList> display_list, int x, int y) {
  if (!render_target_ || !display_list) return false;
  return render_target_->AddDisplayList(std::move(display_list), x, y);
}

GrSemaphoresSubmitted SkSurface::flush(BackendSurfaceAccess /*access*/, const GrFlushInfo& info) {
  if (!render_target_) {
    // With nothing to wait for, the work counts as finished at once. Without this call, a caller
    // waiting for its procedure would wait forever.
    if (info.fFinishedProc) info.fFinishedProc(info.fFinishedContext);
    return GrSemaphoresSubmitted::kNo;
  }
  return render_target_->context()->flush(info);
}

bool SkSurface::wait(int num_semaphores, const GrBackendSemaphore* semaphores,
                     bool delete_semaphores_after_wait) {
  if (!render_target_) return false;
  return render_target_->context()->wait(num_semaphores, semaphores, delete_semaphores_after_wait);
}

void SkSurface::flushAndSubmit(bool sync_cpu) {
  if (!render_target_) return;
  render_target_->context()->flushAndSubmit(sync_cpu ? GrSyncCpu::kYes : GrSyncCpu::kNo);
}
