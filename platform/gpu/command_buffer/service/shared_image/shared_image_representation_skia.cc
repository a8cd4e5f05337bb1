/*
 * Lends a shared image to a Skia context as a backend texture, for reading over a snapshot of the
 * pixels or for writing through a surface over the image's own memory. Beginning an access checks
 * the context, opens the access on the backing and then makes the texture; a failure after the
 * backing agreed closes that access again. The returned object owns both the texture and the open
 * access, and its destructor gives them back in reverse order. It holds a plain pointer to the
 * representation, which must therefore outlive it.
 */
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation_skia.h"

#include <utility>

#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_pixmap.h"

namespace gpu {

namespace {

constexpr GrGLenum kGLTexture2D = 0x0DE1;
constexpr GrGLenum kGLRGBA8 = 0x8058;

}  // namespace

// Takes over a read access already open on the backing; the promise texture wraps the same texture
// that the destructor deletes.
SharedImageRepresentationSkia::ScopedReadAccess::ScopedReadAccess(
    SharedImageRepresentationSkia* representation, GrBackendTexture texture)
    : representation_(representation),
      texture_(texture),
      promise_texture_(SkPromiseImageTexture::Make(texture)) {}

SharedImageRepresentationSkia::ScopedReadAccess::~ScopedReadAccess() {
  // The texture goes first, while the read access still covers the pixels it was made over.
  representation_->DeleteTexture(texture_);
  representation_->backing()->EndReadAccess();
}

SharedImageRepresentationSkia::ScopedWriteAccess::ScopedWriteAccess(
    SharedImageRepresentationSkia* representation, GrBackendTexture texture,
    sk_sp<SkSurface> surface)
    : representation_(representation), texture_(texture), surface_(std::move(surface)) {}

SharedImageRepresentationSkia::ScopedWriteAccess::~ScopedWriteAccess() {
  // The surface is non-null here, since WriteTexture returns a valid texture only together with
  // one. Without a live context the recorded drawing is not submitted, yet the steps below still
  // run, so the backing is not left locked for writing.
  if (representation_->LiveContext()) surface_->flushAndSubmit();
  // The surface draws into the image's memory: nothing of it may run once the access ends.
  surface_.reset();
  representation_->DeleteTexture(texture_);
  representation_->backing()->EndWriteAccess();
}

SharedImageRepresentationSkia::SharedImageRepresentationSkia(
    base::scoped_refptr<SharedImageBacking> backing, MemoryTypeTracker* tracker,
    base::scoped_refptr<SharedContextState> context_state)
    : SharedImageRepresentation(std::move(backing), tracker),
      context_state_(std::move(context_state)) {}

SharedImageRepresentationSkia::~SharedImageRepresentationSkia() = default;

std::unique_ptr<SharedImageRepresentationSkia::ScopedReadAccess>
SharedImageRepresentationSkia::BeginScopedReadAccess(
    std::vector<GrBackendSemaphore>* begin_semaphores,
    std::vector<GrBackendSemaphore>* end_semaphores) {
  // The context is tested first, so a dead one returns before anything is opened on the backing.
  // Once BeginReadAccess succeeds, every path must end in one EndReadAccess: below on failure,
  // otherwise in the access's destructor.
  if (!LiveContext() || !backing()->BeginReadAccess()) return nullptr;
  // A reader never draws into its texture: the snapshot is the texture, uncopied.
  const GrBackendTexture texture =
      LiveContext()->createBackendTextureOver(backing()->SnapshotPixels(), Format());
  if (!texture.isValid()) {
    backing()->EndReadAccess();
    return nullptr;
  }
  return std::make_unique<ScopedReadAccess>(this, texture);
}

std::unique_ptr<SharedImageRepresentationSkia::ScopedWriteAccess>
SharedImageRepresentationSkia::BeginScopedWriteAccess(
    int final_msaa_count, const SkSurfaceProps& surface_props,
    std::vector<GrBackendSemaphore>* begin_semaphores,
    std::vector<GrBackendSemaphore>* end_semaphores, AllowUnclearedAccess allow_uncleared,
    bool use_sk_surface) {
  if (!LiveContext() || !backing()->BeginWriteAccess()) return nullptr;
  sk_sp<SkSurface> surface;
  const GrBackendTexture texture = WriteTexture(final_msaa_count, surface_props, &surface);
  // An invalid texture also means no surface was made, so closing the backing's access is all
  // there is to undo.
  if (!texture.isValid()) {
    backing()->EndWriteAccess();
    return nullptr;
  }
  return std::make_unique<ScopedWriteAccess>(this, texture, std::move(surface));
}

GrDirectContext* SharedImageRepresentationSkia::LiveContext() const {
  // A null result covers a missing or lost context state, a backing without its context, and a
  // Skia context that is absent or abandoned.
  if (!context_state_ || context_state_->context_lost() || !backing()->have_context())
    return nullptr;
  GrDirectContext* context = context_state_->gr_context();
  return context && !context->abandoned() ? context : nullptr;
}

GrBackendFormat SharedImageRepresentationSkia::Format() {
  return GrBackendFormat::MakeGL(kGLRGBA8, kGLTexture2D);
}

// The writer draws straight into the image's memory: a write access is exclusive, and a
// snapshot still held keeps the old pixels (the backing moved to a copy when the write began).
GrBackendTexture SharedImageRepresentationSkia::WriteTexture(int sample_count,
                                                             const SkSurfaceProps& props,
                                                             sk_sp<SkSurface>* surface) {
  // Not checked for null: the caller has just seen a live context.
  GrDirectContext* context = LiveContext();
  SkBitmap pixels;
  // installPixels points the bitmap at the backing's memory without copying, which is what makes
  // the drawing land in the image.
  if (!pixels.installPixels(backing()->pixmap())) return GrBackendTexture();
  const GrBackendTexture texture = context->createBackendTextureOver(pixels, Format());
  if (!texture.isValid()) return texture;
  *surface =
      SkSurface::MakeFromBackendTexture(context, texture, surface_origin(), sample_count,
                                        kN32_SkColorType, color_space().ToSkColorSpace(), &props);
  // The caller sees only an invalid texture and could not delete this one, so it is deleted here.
  if (!*surface) {
    context->deleteBackendTexture(texture);
    return GrBackendTexture();
  }
  return texture;
}

// Asks the context state directly rather than LiveContext, so a context marked lost but not
// abandoned still has its texture deleted. The state is non-null, because no access begins without
// it.
void SharedImageRepresentationSkia::DeleteTexture(const GrBackendTexture& texture) {
  // An abandoned context has dropped its textures already.
  GrDirectContext* context = context_state_->gr_context();
  if (context && !context->abandoned()) context->deleteBackendTexture(texture);
}

}  // namespace gpu
