/*
 * Makes, classifies, orders, prints and hashes 16-byte names. A generated name is a random token
 * with one bit forced, so its kind travels inside the name and can be told without a lookup.
 */
#include "platform/gpu/mailbox.h"

#include <cstring>
#include <span>

#include "platform/base/hash/hash.h"
#include "platform/base/token.h"

namespace gpu {

namespace {

// The last byte's low bit tells shared-image names from the others.
constexpr size_t kFlagByte = Mailbox::kNameSize - 1;
constexpr int8_t kSharedImageFlag = 0x01;

Mailbox GenerateRandom(bool shared_image) {
  const base::Token token = base::Token::CreateRandom();
  const uint64_t halves[2] = {token.high(), token.low()};
  static_assert(sizeof(halves) == Mailbox::kNameSize);
  Mailbox mailbox;
  std::memcpy(mailbox.name.data(), halves, sizeof(halves));
  if (shared_image) {
    // Only this bit is fixed; the rest stay random. A last byte of 0x36 becomes 0x37 for a shared
    // image and stays 0x36 otherwise.
    mailbox.name[kFlagByte] |= kSharedImageFlag;
  } else {
    mailbox.name[kFlagByte] &= ~kSharedImageFlag;
  }
  return mailbox;
}

}  // namespace

Mailbox Mailbox::GenerateForSharedImage() { return GenerateRandom(true); }

Mailbox Mailbox::Generate() { return GenerateRandom(false); }

// The bytes are taken unchanged, so the caller's last byte decides what IsSharedImage reports.
Mailbox Mailbox::FromName(const Name& name) {
  Mailbox mailbox;
  mailbox.name = name;
  return mailbox;
}

bool Mailbox::IsZero() const {
  for (int8_t byte : name) {
    if (byte != 0) return false;
  }
  return true;
}

bool Mailbox::IsSharedImage() const { return (name[kFlagByte] & kSharedImageFlag) != 0; }

std::string Mailbox::ToDebugString() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(kNameSize * 2);
  for (int8_t byte : name) {
    // Without the unsigned cast, a negative byte would shift to a negative index into kDigits.
    const auto value = static_cast<uint8_t>(byte);
    text.push_back(kDigits[value >> 4]);
    text.push_back(kDigits[value & 0xF]);
  }
  return text;
}

std::strong_ordering operator<=>(const Mailbox& a, const Mailbox& b) {
  // memcmp compares bytes as unsigned, whereas the array's own ordering would compare int8_t and
  // put 0x80 below 0x7F.
  return std::memcmp(a.name.data(), b.name.data(), Mailbox::kNameSize) <=> 0;
}

std::ostream& operator<<(std::ostream& out, const Mailbox& mailbox) {
  return out << "Mailbox(" << mailbox.ToDebugString() << ")";
}

size_t MailboxHash::operator()(const Mailbox& mailbox) const {
  return base::FastHash(
      std::span(reinterpret_cast<const uint8_t*>(mailbox.name.data()), Mailbox::kNameSize));
}

}  // namespace gpu
