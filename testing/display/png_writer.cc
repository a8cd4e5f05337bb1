/*
 * Encodes a bitmap as a PNG in memory and then writes it in one go, without a compression library.
 * WritePng turns the pixels into rows, Deflate wraps these in a zlib stream without shrinking
 * them, and PutChunk frames each part with its length and checksum. PNG fields are big-endian,
 * while the block lengths inside the zlib stream are little-endian.
 */
#include "testing/display/png_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <vector>

namespace loom {
namespace {

// Works a byte at a time from a table built on the first call. The inversions on entry and exit
// let one call's result be passed as `crc` to the next to continue the same checksum.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> kTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return table;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = kTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutBigEndian(std::vector<uint8_t>* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(value >> shift));
}

// The length counts the data alone, but the checksum covers type and data, which is why the two
// are joined first. An empty chunk such as IEND has length 0 and a checksum of its four type
// bytes.
void PutChunk(std::vector<uint8_t>* out, const char type[4], const std::vector<uint8_t>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out->insert(out->end(), typed.begin(), typed.end());
  PutBigEndian(out, Crc32(typed.data(), typed.size()));
}

// A zlib stream of stored (uncompressed) blocks.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out = {0x78, 0x01};
  size_t offset = 0;
  // The body runs at least once, so empty input still yields the final block a stream needs. A
  // block length has 16 bits: 70000 bytes become blocks of 65535 and 4465, and only the second is
  // marked last.
  do {
    const size_t length = std::min<size_t>(65535, raw.size() - offset);
    const bool last = offset + length == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(uint8_t(length));
    out.push_back(uint8_t(length >> 8));
    // A stored block repeats its length inverted, low byte first: 4465 is 0x1171, written as 71 11
    // 8E EE.
    out.push_back(uint8_t(~length));
    out.push_back(uint8_t(~length >> 8));
    out.insert(out.end(), raw.begin() + offset, raw.begin() + offset + length);
    offset += length;
  } while (offset < raw.size());
  // Adler-32 of the uncompressed bytes. Both sums stay below 65521, so `b` fits in the upper 16
  // bits.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(&out, (b << 16) | a);
  return out;
}

}  // namespace

bool WritePng(const SkBitmap& bitmap, const std::string& path) {
  // Returns before the file is opened, so an existing file at `path` is left as it was.
  if (bitmap.drawsNothing()) return false;
  std::vector<uint8_t> raw;
  for (int y = 0; y < bitmap.height(); ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < bitmap.width(); ++x) {
      const SkColor color = bitmap.getColor(x, y);
      raw.insert(raw.end(), {uint8_t(SkColorGetR(color)), uint8_t(SkColorGetG(color)),
                             uint8_t(SkColorGetB(color)), uint8_t(SkColorGetA(color))});
    }
  }
  std::vector<uint8_t> header;
  PutBigEndian(&header, static_cast<uint32_t>(bitmap.width()));
  PutBigEndian(&header, static_cast<uint32_t>(bitmap.height()));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(&png, "IHDR", header);
  PutChunk(&png, "IDAT", Deflate(raw));
  PutChunk(&png, "IEND", {});
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(file);
}

}  // namespace loom
