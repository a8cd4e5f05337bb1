#ifndef PLATFORM_GPU_MAILBOX_H_
#define PLATFORM_GPU_MAILBOX_H_

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "platform/base/platform_export.h"

namespace gpu {

// The 16-byte name under which a GPU image (or a shared-memory bitmap) is shared between
// processes. Generated names are random; the all-zero name names nothing.
struct LOOM_PLATFORM_EXPORT Mailbox {
  static constexpr size_t kNameSize = 16;
  using Name = std::array<int8_t, kNameSize>;

  // A fresh random name for a shared image.
  static Mailbox GenerateForSharedImage();
  // A fresh random name for anything else (textures shared the old way, bitmaps).
  static Mailbox Generate();
  static Mailbox FromName(const Name& name);

  bool IsZero() const;
  void SetZero() { name.fill(0); }
  bool IsSharedImage() const;

  // 32 lower-case hexadecimal digits.
  std::string ToDebugString() const;

  // Byte-wise, each byte as an unsigned value.
  friend bool operator==(const Mailbox&, const Mailbox&) = default;
  friend std::strong_ordering operator<=>(const Mailbox& a, const Mailbox& b);

  Name name{};
};

std::ostream& operator<<(std::ostream& out, const Mailbox& mailbox);

struct MailboxHash {
  size_t operator()(const Mailbox& mailbox) const;
};

// Exported beside the class, as a friend declaration cannot carry the attribute.
LOOM_PLATFORM_EXPORT std::strong_ordering operator<=>(const Mailbox& a, const Mailbox& b);

}  // namespace gpu

template <>
struct std::hash<gpu::Mailbox> : gpu::MailboxHash {};

#endif  // PLATFORM_GPU_MAILBOX_H_
