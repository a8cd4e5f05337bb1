/*
 * Fills 128-bit tokens from the kernel's random source, prints them as fixed-width hexadecimal and
 * hashes them for unordered containers.
 */
#include "platform/base/token.h"

#include <sys/random.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "platform/base/check.h"

namespace base {
namespace {

void FillRandom(void* buffer, size_t size) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
  // advances past what arrived and retries on EINTR.
  while (size > 0) {
    ssize_t got = getrandom(bytes, size, 0);
    if (got < 0 && errno == EINTR) continue;
    CHECK(got > 0) << "getrandom failed";
    bytes += got;
    size -= static_cast<size_t>(got);
  }
}

}  // namespace

Token Token::CreateRandom() {
  uint64_t halves[2];
  FillRandom(halves, sizeof(halves));
  return Token(halves[0], halves[1]);
}

std::string Token::ToString() const {
  // Two zero-padded halves of 16 digits plus the terminating NUL.
  char text[33];
  std::snprintf(text, sizeof(text), "%016" PRIX64 "%016" PRIX64, high_, low_);
  return text;
}

size_t TokenHash::operator()(const Token& token) const {
  // The halves are random or already well mixed; fold them with an odd multiplier.
  return static_cast<size_t>(token.high() * 0x9E3779B97F4A7C15ull ^ token.low());
}

}  // namespace base
