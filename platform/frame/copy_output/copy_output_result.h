#ifndef PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_RESULT_H_
#define PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_RESULT_H_

#include <array>
#include <cstdint>
#include <vector>

#include "platform/base/callback.h"
#include "platform/base/platform_export.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gpu/mailbox.h"
#include "platform/gpu/mailbox_holder.h"
#include "platform/gpu/sync_token.h"
#include "platform/skia/sk_bitmap.h"

namespace loom {

// The answer to a CopyOutputRequest. An empty rect means the copy could not be made. This
// base class is the empty result; the kinds below carry pixels or a texture.
class LOOM_PLATFORM_EXPORT CopyOutputResult {
 public:
  enum class Format : uint8_t {
    RGBA = 0,
    I420_PLANES = 1,
    NV12_PLANES = 2,
  };
  enum class Destination : uint8_t {
    kSystemMemory = 0,
    kNativeTextures = 1,
  };

  // A GPU image holding the result.
  struct TextureResult {
    gpu::Mailbox mailbox;
    gpu::SyncToken sync_token;
    gfx::ColorSpace color_space;
    // The images of a result held in planes (Y, then UV for NV12); unused for RGBA.
    std::array<gpu::MailboxHolder, 3> planes;
  };

  // Hands a result texture back: run once, with the point after which its user no longer
  // reads it and whether the texture was lost.
  using ReleaseCallback = base::OnceCallback<void(const gpu::SyncToken&, bool is_lost)>;
  using ReleaseCallbacks = std::vector<ReleaseCallback>;

  // `needs_lock_for_bitmap`: the pixels live elsewhere and must be locked to be read.
  CopyOutputResult(Format format, Destination destination, const gfx::Rect& rect,
                   bool needs_lock_for_bitmap);
  CopyOutputResult(const CopyOutputResult&) = delete;
  CopyOutputResult& operator=(const CopyOutputResult&) = delete;
  virtual ~CopyOutputResult();

  Format format() const { return format_; }
  Destination destination() const { return destination_; }
  // Where the result lies in the scaled output of the copied pass.
  const gfx::Rect& rect() const { return rect_; }
  bool IsEmpty() const;
  bool needs_lock_for_bitmap() const { return needs_lock_for_bitmap_; }

  // The texture of a native-texture result; null otherwise.
  virtual const TextureResult* GetTextureResult() const;
  // Hands the texture's release callbacks to the caller, who must run them; afterwards the
  // result no longer owns the texture.
  virtual ReleaseCallbacks TakeTextureOwnership();

  // Copy the pixels into caller memory, rows `stride` bytes apart; false when this result
  // cannot give them in that form.
  virtual bool ReadI420Planes(uint8_t* y_out, int y_out_stride, uint8_t* u_out, int u_out_stride,
                              uint8_t* v_out, int v_out_stride) const;
  virtual bool ReadNV12Planes(uint8_t* y_out, int y_out_stride, uint8_t* uv_out,
                              int uv_out_stride) const;
  // 4 bytes per pixel in R, G, B, A order.
  virtual bool ReadRGBAPlane(uint8_t* dest, int stride) const;
  virtual gfx::ColorSpace GetRGBAColorSpace() const;
  // Whether the planes were written into the request's I420 destination: nothing is left to
  // read.
  virtual bool WroteI420Destination() const;

  // The pixels of an RGBA result in memory, read between LockSkBitmap (false: they are gone,
  // and no lock is held) and UnlockSkBitmap. This base needs no lock and has no pixels.
  virtual bool LockSkBitmap() const;
  virtual void UnlockSkBitmap() const;
  virtual const SkBitmap& AsSkBitmap() const;

  // Holds the bitmap lock for its lifetime.
  class ScopedSkBitmap {
   public:
    ScopedSkBitmap() = default;
    explicit ScopedSkBitmap(const CopyOutputResult* result);
    ScopedSkBitmap(ScopedSkBitmap&& other) noexcept;
    ScopedSkBitmap& operator=(ScopedSkBitmap&& other) noexcept;
    ~ScopedSkBitmap();

    void reset();
    // The result's bitmap; empty when the lock could not be taken.
    SkBitmap bitmap() const;
    // A bitmap over the same pixels that keeps the lock until its pixels are released; this
    // object gives up the lock to it.
    SkBitmap GetOutScopedBitmap();

   private:
    const CopyOutputResult* result_ = nullptr;
  };
  ScopedSkBitmap ScopedAccessSkBitmap() const { return ScopedSkBitmap(this); }

 protected:
  // The bitmap AsSkBitmap returns, set by the kinds that have pixels.
  SkBitmap* cached_bitmap() const { return &cached_bitmap_; }

 private:
  mutable SkBitmap cached_bitmap_;
  const Format format_;
  const Destination destination_;
  const gfx::Rect rect_;
  const bool needs_lock_for_bitmap_;
};

// The answer to a request whose I420 destination holds the copy.
class LOOM_PLATFORM_EXPORT CopyOutputI420DestinationResult : public CopyOutputResult {
 public:
  explicit CopyOutputI420DestinationResult(const gfx::Rect& rect);
  ~CopyOutputI420DestinationResult() override;

  bool WroteI420Destination() const override;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_RESULT_H_
