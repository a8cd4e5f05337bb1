/*
 * Turns copy results into wire fields and back. When writing, the destination decides which fields
 * are filled: a bitmap for system memory, or texture fields and a releaser for native textures.
 * Read checks format, destination and rect first, then follows the destination's branch to an
 * empty, bitmap or texture result, or refuses. A received texture's release travels back through
 * ReleaseThrough to the TextureReleaserImpl that writing left behind.
 */
#include "loom/public/cpp/compositing/copy_output_result_traits.h"

#include <utility>

#include "loom/public/cpp/compositing/texture_releaser_impl.h"
#include "platform/base/bind.h"
#include "platform/frame/copy_output/copy_output_sk_bitmap_result.h"
#include "platform/frame/copy_output/copy_output_texture_result.h"
#include "platform/weft/remote.h"
#include "platform/weft/self_owned_receiver.h"

namespace weft {
namespace {

using loom::CopyOutputResult;

// Hands a received texture back through its releaser, from whatever sequence releases it.
void ReleaseThrough(PendingRemote<loom::wire::TextureReleaser> releaser,
                    const gpu::SyncToken& sync_token, bool is_lost) {
  // Binding waits until the release itself, so the remote belongs to the sequence that runs this
  // call. It closes on return, after Release has been sent.
  Remote<loom::wire::TextureReleaser> remote(std::move(releaser));
  remote->Release(sync_token, is_lost);
}

loom::CopyOutputResultPtr MakeEmptyResult(CopyOutputResult::Destination destination) {
  return std::make_unique<CopyOutputResult>(CopyOutputResult::Format::RGBA, destination,
                                            gfx::Rect(), /*needs_lock_for_bitmap=*/false);
}

// Mailbox, sync token and colour space all hang on this one test, so they are written together or
// not at all. Read refuses a non-empty texture result that lacks one of them.
bool IsWholeTexture(const CopyOutputResult& result) {
  return result.destination() == CopyOutputResult::Destination::kNativeTextures &&
         !result.IsEmpty() && result.GetTextureResult();
}

}  // namespace

bool EnumTraits<loom::wire::CopyOutputResultDestination, CopyOutputResult::Destination>::
    FromWire(loom::wire::CopyOutputResultDestination input,
             CopyOutputResult::Destination* output) {
  switch (input) {
    case loom::wire::CopyOutputResultDestination::kSystemMemory:
      *output = CopyOutputResult::Destination::kSystemMemory;
      return true;
    case loom::wire::CopyOutputResultDestination::kNativeTextures:
      *output = CopyOutputResult::Destination::kNativeTextures;
      return true;
  }
  return false;
}

std::optional<SkBitmap>
StructTraits<loom::wire::CopyOutputResultDataView, loom::CopyOutputResultPtr>::bitmap(
    const Result& r) {
  if (r->destination() != CopyOutputResult::Destination::kSystemMemory) return std::nullopt;
  CopyOutputResult::ScopedSkBitmap access = r->ScopedAccessSkBitmap();
  SkBitmap bitmap = access.GetOutScopedBitmap();
  // A result without pixels is written with no bitmap, which Read turns into an empty result.
  if (!bitmap.getPixels()) return std::nullopt;
  return bitmap;
}

std::optional<gpu::Mailbox>
StructTraits<loom::wire::CopyOutputResultDataView, loom::CopyOutputResultPtr>::mailbox(
    const Result& r) {
  if (!IsWholeTexture(*r)) return std::nullopt;
  return r->GetTextureResult()->mailbox;
}

std::optional<gpu::SyncToken>
StructTraits<loom::wire::CopyOutputResultDataView, loom::CopyOutputResultPtr>::sync_token(
    const Result& r) {
  if (!IsWholeTexture(*r)) return std::nullopt;
  return r->GetTextureResult()->sync_token;
}

std::optional<gfx::ColorSpace>
StructTraits<loom::wire::CopyOutputResultDataView, loom::CopyOutputResultPtr>::color_space(
    const Result& r) {
  if (!IsWholeTexture(*r)) return std::nullopt;
  return r->GetTextureResult()->color_space;
}

std::optional<PendingRemote<loom::wire::TextureReleaser>>
StructTraits<loom::wire::CopyOutputResultDataView, loom::CopyOutputResultPtr>::releaser(
    Result& r) {
  if (r->destination() != CopyOutputResult::Destination::kNativeTextures) return std::nullopt;
  PendingRemote<loom::wire::TextureReleaser> remote;
  CopyOutputResult::ReleaseCallbacks callbacks = r->TakeTextureOwnership();
  CopyOutputResult::ReleaseCallback first;
  // With no callbacks to take, `first` stays null, and a releaser made around it still travels.
  if (!callbacks.empty()) first = std::move(callbacks.front());
  MakeSelfOwnedReceiver(std::make_unique<loom::TextureReleaserImpl>(std::move(first)),
                        remote.InitWithNewPipeAndPassReceiver());
  return remote;
}

bool StructTraits<loom::wire::CopyOutputResultDataView, loom::CopyOutputResultPtr>::Read(
    loom::wire::CopyOutputResultDataView data, Result* output) {
  CopyOutputResult::Format format;
  CopyOutputResult::Destination destination;
  gfx::Rect rect;
  if (!data.ReadFormat(&format) || !data.ReadDestination(&destination) || !data.ReadRect(&rect))
    return false;
  // Tested before the bitmap and texture fields are read, so bad ones behind an empty rect do not
  // matter: width 0 with row bytes of 1 is accepted.
  if (rect.IsEmpty()) {
    *output = MakeEmptyResult(destination);
    return true;
  }
  // Bitmap results are marked sRGB; a colour space in the data is not read for them.
  if (destination == CopyOutputResult::Destination::kSystemMemory) {
    std::optional<SkBitmap> bitmap;
    if (!data.ReadBitmap(&bitmap)) return false;
    if (!bitmap) {
      *output = MakeEmptyResult(destination);
      return true;
    }
    // A bitmap that is present but has null pixels is refused, while an absent one gave an empty
    // result above.
    if (!bitmap->getPixels()) return false;
    *output = std::make_unique<loom::CopyOutputSkBitmapResult>(
        rect, std::move(*bitmap), gfx::ColorSpace::CreateSRGB(), format);
    return true;
  }
  std::optional<gpu::Mailbox> mailbox;
  std::optional<gpu::SyncToken> sync_token;
  std::optional<gfx::ColorSpace> color_space;
  if (!data.ReadMailbox(&mailbox) || !mailbox || !data.ReadSyncToken(&sync_token) ||
      !sync_token || !data.ReadColorSpace(&color_space) || !color_space) {
    return false;
  }
  // A zero mailbox still needs the sync token and colour space read above, but no releaser, which
  // is taken only below.
  if (mailbox->IsZero()) {
    *output = MakeEmptyResult(destination);
    return true;
  }
  PendingRemote<loom::wire::TextureReleaser> releaser = data.TakeReleaser();
  if (!releaser.is_valid()) return false;
  CopyOutputResult::ReleaseCallbacks callbacks;
  // The callback owns this end of the releaser's pipe; if it is destroyed without running, the
  // pipe closes and no Release is sent.
  callbacks.push_back(base::BindOnce(&ReleaseThrough, std::move(releaser)));
  *output = std::make_unique<loom::CopyOutputTextureResult>(
      CopyOutputResult::Format::RGBA, rect,
      CopyOutputResult::TextureResult{*mailbox, *sync_token, *color_space}, std::move(callbacks));
  return true;
}

}  // namespace weft
