/*
 * Keeps recently filled polygon masks, so that drawing the same shape again needn't fill it again.
 * Fill hashes its arguments and asks Find; on a miss it fills the polygons and passes the result
 * to Insert. Entries stand most recently used first, under one lock, and leave from the back.
 * Masks are shared, so one that is dropped stays alive for those still using it.
 */
#include "platform/skia/raster/mask_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/base/no_destructor.h"

namespace skia_raster {

namespace {

// Room for every rounded corner of a busy screen; a mask bigger than a quarter of the bytes is
// not kept.
constexpr size_t kMaxEntries = 32;
constexpr size_t kMaxBytes = 8 << 20;

// A word at a time: a rounded corner flattens to hundreds of points, looked up at every frame.
uint64_t MixWord(uint64_t hash, uint64_t word) {
  // The low bits of a product depend only on the low bits of its factors, so the shift folds high
  // bits back down.
  hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
  return hash ^ (hash >> 29);
}

uint64_t MixPair(uint64_t hash, uint32_t high, uint32_t low) {
  return MixWord(hash, uint64_t(high) << 32 | low);
}

uint64_t MixPoint(uint64_t hash, const SkPoint& point) {
  // Hashes the bits, not the values: 0.0 and -0.0 differ here as they do in Matches.
  uint32_t x;
  uint32_t y;
  std::memcpy(&x, &point.fX, sizeof(x));
  std::memcpy(&y, &point.fY, sizeof(y));
  return MixPair(hash, x, y);
}

}  // namespace

// Borrows the caller's contours, so a lookup copies nothing; Insert copies them into the Entry.
struct MaskCache::Key {
  const std::vector<std::vector<SkPoint>>& contours;
  SkPathFillType fill_type;
  bool anti_alias;
  SkIRect clip_bounds;
  size_t hash;
};

struct MaskCache::Entry {
  std::vector<std::vector<SkPoint>> contours;
  SkPathFillType fill_type;
  bool anti_alias;
  SkIRect clip_bounds;
  size_t hash;
  std::shared_ptr<const MaskCoverage> mask;

  // Bit for bit, so that no two arguments that could fill differently match.
  bool Matches(const Key& key) const {
    if (hash != key.hash || fill_type != key.fill_type || anti_alias != key.anti_alias ||
        !(clip_bounds == key.clip_bounds) || contours.size() != key.contours.size()) {
      return false;
    }
    for (size_t i = 0; i < contours.size(); ++i) {
      const std::vector<SkPoint>& a = contours[i];
      const std::vector<SkPoint>& b = key.contours[i];
      if (a.size() != b.size()) return false;
      if (!a.empty() && std::memcmp(a.data(), b.data(), a.size() * sizeof(SkPoint)) != 0) {
        return false;
      }
    }
    return true;
  }

  size_t bytes() const { return size_t(mask->bounds().width()) * size_t(mask->bounds().height()); }
};

MaskCache::MaskCache(size_t max_entries, size_t max_bytes)
    : max_entries_(max_entries), max_bytes_(max_bytes) {}

MaskCache::~MaskCache() = default;

MaskCache& MaskCache::Get() {
  static base::NoDestructor<MaskCache> cache(kMaxEntries, kMaxBytes);
  return *cache;
}

std::shared_ptr<const MaskCoverage> MaskCache::Fill(
    const std::vector<std::vector<SkPoint>>& contours, SkPathFillType fill_type, bool anti_alias,
    const SkIRect& clip_bounds) {
  uint64_t hash = 14695981039346656037u;
  for (const auto& contour : contours) {
    for (const SkPoint& point : contour) hash = MixPoint(hash, point);
    // Tells apart the same points divided differently, such as 3 + 5 and 4 + 4.
    hash = MixWord(hash, contour.size());
  }
  hash = MixPair(hash, clip_bounds.fLeft, clip_bounds.fTop);
  hash = MixPair(hash, clip_bounds.fRight, clip_bounds.fBottom);
  hash = hash * 4 + uint64_t(fill_type) * 2 + uint64_t(anti_alias);
  const Key key{contours, fill_type, anti_alias, clip_bounds, hash};
  if (std::shared_ptr<const MaskCoverage> mask = Find(key)) return mask;
  // Filled outside the lock: another canvas may fill the same meanwhile, which only costs time.
  std::shared_ptr<const MaskCoverage> mask =
      FillPolygons(contours, fill_type, anti_alias, clip_bounds);
  if (mask && size_t(mask->bounds().width()) * size_t(mask->bounds().height()) <= max_bytes_ / 4) {
    Insert(key, mask);
  }
  return mask;
}

std::shared_ptr<const MaskCoverage> MaskCache::Find(const Key& key) {
  base::AutoLock lock(lock_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (!it->Matches(key)) continue;
    // Moves the hit to the front and the ones before it back by one: A B C D with a hit on C
    // becomes C A B D.
    std::rotate(entries_.begin(), it, it + 1);
    return entries_.front().mask;
  }
  return nullptr;
}

void MaskCache::Insert(const Key& key, std::shared_ptr<const MaskCoverage> mask) {
  base::AutoLock lock(lock_);
  // Another thread may have inserted the same key since Find missed, as the lock was free during
  // the fill. The old entry goes first, its bytes with it, so bytes_ stays the sum over the
  // entries.
  auto same = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.Matches(key); });
  if (same != entries_.end()) {
    bytes_ -= same->bytes();
    entries_.erase(same);
  }
  entries_.insert(entries_.begin(), Entry{key.contours, key.fill_type, key.anti_alias,
                                          key.clip_bounds, key.hash, std::move(mask)});
  bytes_ += entries_.front().bytes();
  // Fill passes only masks of at most a quarter of max_bytes_, so the byte limit alone never
  // removes the new entry.
  while (entries_.size() > max_entries_ || bytes_ > max_bytes_) {
    bytes_ -= entries_.back().bytes();
    entries_.pop_back();
  }
}

}  // namespace skia_raster
