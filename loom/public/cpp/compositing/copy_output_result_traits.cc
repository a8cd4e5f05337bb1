#include "loom/public/cpp/compositing/copy_output_result_traits.h"

#include <utility>

#include "loom/public/cpp/compositing/texture_releaser_impl.h"
#include "platform/base/bind.h"
#include "platform/frame/copy_output/copy_output_texture_result.h"
#include "platform/weft/remote.h"
#include "platform/weft/self_owned_receiver.h"

namespace weft {
namespace {

using loom::CopyOutputResult;

// Hands a received texture back through its releaser, from whatever sequence releases it.
void ReleaseThrough(PendingRemote<loom::wire::TextureReleaser> releaser,
                    const gpu::SyncToken& sync_token, bool is_lost) {
  Remote<loom::wire::TextureReleaser> remote(std::move(releaser));
  remote->Release(sync_token, is_lost);
}

loom::CopyOutputResultPtr MakeEmptyResult(CopyOutputResult::Destination destination) {
  return std::make_unique<CopyOutputResult>(CopyOutputResult::Format::RGBA, destination,
                                            gfx::Rect(), /*needs_lock_for_bitmap=*/false);
}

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

bool StructTraits<loom::wire::BitmapInSharedMemoryDataView, loom::CopyOutputBitmap>::Read(
    loom::wire::BitmapInSharedMemoryDataView data, loom::CopyOutputBitmap* output) {
  skia::wire::ImageInfo info;
  if (!data.ReadImageInfo(&info)) return false;
  const int bytes_per_pixel = loom::BytesPerPixel(info.color_type);
  if (bytes_per_pixel == 0 || info.alpha_type < 0 || info.alpha_type > 3 ||
      info.width > INT32_MAX || info.height > INT32_MAX) {
    return false;
  }
  const uint64_t row_bytes = data.row_bytes();
  if (row_bytes < uint64_t{info.width} * bytes_per_pixel || row_bytes % bytes_per_pixel != 0)
    return false;
  std::optional<base::WritableSharedMemoryRegion> region;
  if (!data.ReadPixels(&region)) return false;
  output->image_info = std::move(info);
  output->row_bytes = row_bytes;
  output->region.reset();
  output->mapping = base::WritableSharedMemoryMapping();
  if (!region) return true;
  base::WritableSharedMemoryMapping mapping = region->Map();
  if (!mapping.IsValid()) return false;
  // A short region from the peer would be read past its end.
  const std::optional<uint64_t> needed = loom::ComputeByteSize(output->image_info, row_bytes);
  if (!needed || mapping.size() < *needed) return false;
  output->mapping = std::move(mapping);
  return true;
}

std::optional<loom::CopyOutputBitmap>
StructTraits<loom::wire::CopyOutputResultDataView, loom::CopyOutputResultPtr>::bitmap(
    const Result& r) {
  if (r->destination() != CopyOutputResult::Destination::kSystemMemory) return std::nullopt;
  return loom::MakeCopyOutputBitmap(*r);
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
  if (rect.IsEmpty()) {
    *output = MakeEmptyResult(destination);
    return true;
  }
  if (destination == CopyOutputResult::Destination::kSystemMemory) {
    std::optional<loom::CopyOutputBitmap> bitmap;
    if (!data.ReadBitmap(&bitmap)) return false;
    if (!bitmap) {
      *output = MakeEmptyResult(destination);
      return true;
    }
    Result result = loom::MakeBitmapResult(rect, std::move(*bitmap));
    if (!result) return false;
    *output = std::move(result);
    return true;
  }
  std::optional<gpu::Mailbox> mailbox;
  std::optional<gpu::SyncToken> sync_token;
  std::optional<gfx::ColorSpace> color_space;
  if (!data.ReadMailbox(&mailbox) || !mailbox || !data.ReadSyncToken(&sync_token) ||
      !sync_token || !data.ReadColorSpace(&color_space) || !color_space) {
    return false;
  }
  if (mailbox->IsZero()) {
    *output = MakeEmptyResult(destination);
    return true;
  }
  PendingRemote<loom::wire::TextureReleaser> releaser = data.TakeReleaser();
  if (!releaser.is_valid()) return false;
  CopyOutputResult::ReleaseCallbacks callbacks;
  callbacks.push_back(base::BindOnce(&ReleaseThrough, std::move(releaser)));
  *output = std::make_unique<loom::CopyOutputTextureResult>(
      CopyOutputResult::Format::RGBA, rect,
      CopyOutputResult::TextureResult{*mailbox, *sync_token, *color_space}, std::move(callbacks));
  return true;
}

}  // namespace weft
